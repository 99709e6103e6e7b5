import { openDB, type IDBPDatabase, type IDBPTransaction } from 'idb';
import { MODULES } from './catalogue';

/** The application package identifier. */
export const APPLICATION_PACKAGE_ID = 'com.kuvela.centre_soins';

/** The layout below is the only one ever created; it is never migrated. */
export const DATABASE_VERSION = 1;

export const ACCOUNTS_STORE = 'comptes';
export const SETTINGS_STORE = 'parametres';
export const JOURNAL_STORE = 'journal';
export const META_STORE = 'meta';
export const TRAINING_STORE = 'formation';

/** "kuvela_" and the package identifier with every non-alphanumeric character as "_". */
export function databaseNameFor(packageId: string): string {
  return `kuvela_${packageId.replace(/[^A-Za-z0-9]/g, '_')}`;
}

export const DATABASE_NAME = databaseNameFor(APPLICATION_PACKAGE_ID);

interface StoreLayout {
  readonly name: string;
  readonly keyPath: string;
  readonly indexes: readonly string[];
}

/**
 * Indexes of a module table: `cree_le`, `est_exemple`, `est_formation` and the
 * first four list columns, without empty names or repeats. `id` heads the list
 * only so that a column named `id` is dropped: it is the primary key already.
 */
export function moduleIndexes(colonnes: readonly string[]): string[] {
  const names = ['id', 'cree_le', 'est_exemple', 'est_formation', ...colonnes.slice(0, 4)];
  const unique = [...new Set(names.filter((name) => name !== ''))];
  return unique.slice(1);
}

export const STORE_LAYOUT: readonly StoreLayout[] = [
  { name: ACCOUNTS_STORE, keyPath: 'id', indexes: ['identifiant', 'role', 'actif'] },
  { name: SETTINGS_STORE, keyPath: 'cle', indexes: [] },
  { name: JOURNAL_STORE, keyPath: 'id', indexes: ['horodatage', 'action', 'cible'] },
  { name: META_STORE, keyPath: 'cle', indexes: [] },
  { name: TRAINING_STORE, keyPath: 'id', indexes: ['apprenant_id', 'module_id', 'etat'] },
  ...MODULES.map((module) => ({
    name: module.table,
    keyPath: 'id',
    indexes: moduleIndexes(module.colonnes),
  })),
];

export type Database = IDBPDatabase<unknown>;
export type ReadWriteTransaction = IDBPTransaction<unknown, string[], 'readwrite'>;

let connection: Promise<Database> | null = null;

// Write generations: a value that grows whenever a store may have changed, so that
// a reader can keep what it derived from a store until the store is written again.
let sequence = 0;
let connectionGeneration = 0;
const storeGenerations = new Map<string, number>();

// Which rows of the module tables each write changed, by the write's generation: a reader
// that took the tables as they were at one generation can tell which rows changed after it.
// A write that named no rows (a restore, an import, generated samples) changed its tables
// wholly. Only the latest writes are kept; older ones answer "wholly".
interface RowsWritten {
  generation: number;
  table: string;
  ids: readonly string[] | null;
}
const ROWS_KEPT = 2000;
const rowsWritten: RowsWritten[] = [];
let rowsForgottenThrough = 0;
const moduleTables = new Set(MODULES.map((module) => module.table));
const rowsNamed = new WeakMap<object, Map<string, string[]>>();

/** Names the rows of a module table a transaction writes; its other module tables it writes wholly. */
export function noteRowsWritten(tx: ReadWriteTransaction, table: string, ids: readonly string[]): void {
  const named = rowsNamed.get(tx) ?? new Map<string, string[]>();
  named.set(table, [...(named.get(table) ?? []), ...ids]);
  rowsNamed.set(tx, named);
}

/** Notes that stores may have changed, for writes this page made through another connection (a worker's). */
export function markStoresChanged(stores: readonly string[], named?: Map<string, string[]>): void {
  sequence += 1;
  for (const store of stores) {
    storeGenerations.set(store, sequence);
    if (moduleTables.has(store)) rowsWritten.push({ generation: sequence, table: store, ids: named?.get(store) ?? null });
  }
  if (rowsWritten.length > ROWS_KEPT) {
    rowsForgottenThrough = rowsWritten[rowsWritten.length - ROWS_KEPT - 1]!.generation;
    rowsWritten.splice(0, rowsWritten.length - ROWS_KEPT);
  }
}

/** The generation every later write will be above. */
export function writeGeneration(): number {
  return sequence;
}

/**
 * Ids of the rows of `table` written after generation `since`; null when that cannot be
 * told (a write that named no rows, a lost connection, or writes too long ago).
 */
export function rowsWrittenSince(table: string, since: number): Set<string> | null {
  if (since < rowsForgottenThrough || connectionGeneration > since) return null;
  const ids = new Set<string>();
  for (const written of rowsWritten) {
    if (written.generation <= since || written.table !== table) continue;
    if (!written.ids) return null;
    for (const id of written.ids) ids.add(id);
  }
  return ids;
}

function connectionLost(): void {
  connection = null;
  connectionGeneration = ++sequence;
}

/**
 * Changes after every write to the store made through `inTransaction` or `putRow` (the only
 * ways this page writes), and when the database is closed or lost.
 */
export function storeGeneration(store: string): number {
  return Math.max(storeGenerations.get(store) ?? 0, connectionGeneration);
}

function openConnection(): Promise<Database> {
  return openDB(DATABASE_NAME, DATABASE_VERSION, {
    upgrade(db) {
      for (const layout of STORE_LAYOUT) {
        const store = db.createObjectStore(layout.name, { keyPath: layout.keyPath });
        for (const index of layout.indexes) store.createIndex(index, index);
      }
    },
    // Another tab asking for a newer layout must not wait on this page forever.
    blocking(_current, _blocked, event) {
      (event.target as IDBDatabase).close();
      connectionLost();
    },
    // The browser closed the connection (storage cleared, disk error): reopen on next use.
    terminated() {
      connectionLost();
    },
  });
}

/** The page's one connection, opened on first use. */
export function getDatabase(): Promise<Database> {
  if (!connection) {
    connection = openConnection();
    connection.catch(() => {
      connection = null;
    });
  }
  return connection;
}

/** Closes the connection; the next `getDatabase` opens a new one. */
export async function closeDatabase(): Promise<void> {
  const current = connection;
  connectionLost();
  if (current) (await current.catch(() => null))?.close();
}

/** What reading a module table in batches needs of an object store. */
interface RecordReader {
  getAll(query?: IDBKeyRange | null, count?: number): Promise<unknown[]>;
}

const READ_BATCH = 1000;

/**
 * Every record of a module table (records are keyed by `id`), read a thousand
 * at a time within the caller's transaction. A worker's reads reach the database
 * through the page's thread in this web view, and one read of ten thousand
 * records there held the page for a few hundred milliseconds.
 */
export async function readAllRecordsIn(store: RecordReader): Promise<unknown[]> {
  const records: unknown[] = [];
  await forEachRecordBatch(store, (batch) => {
    for (const record of batch) records.push(record);
  });
  return records;
}

/**
 * Hands every record of a store to `take` in key order, a batch at a time, as it
 * is read: what `take` keeps of a batch is all that stays of it. The next read
 * is asked for only once `take` has returned.
 */
export async function forEachRecordBatch(store: RecordReader, take: (batch: unknown[]) => void): Promise<void> {
  let after: IDBValidKey | undefined;
  for (;;) {
    const batch = await store.getAll(after === undefined ? null : IDBKeyRange.lowerBound(after, true), READ_BATCH);
    take(batch);
    if (batch.length < READ_BATCH) return;
    after = (batch[batch.length - 1] as { id: IDBValidKey }).id;
  }
}

/** Every record of the given module tables, read in one transaction so that they agree with each other. */
export async function readModuleTables(tables: readonly string[]): Promise<unknown[][]> {
  const db = await getDatabase();
  const tx = db.transaction([...tables], 'readonly');
  return Promise.all(tables.map((table) => readAllRecordsIn(tx.objectStore(table))));
}

/**
 * Hands the records of the given tables to `take`, with the table's position in
 * `tables`, batch by batch in each table's key order; all read in one transaction
 * so that they agree with each other.
 */
export async function forEachTableBatch(
  tables: readonly string[],
  take: (position: number, batch: unknown[]) => void,
): Promise<void> {
  const db = await getDatabase();
  const tx = db.transaction([...tables], 'readonly');
  await Promise.all(tables.map((table, i) => forEachRecordBatch(tx.objectStore(table), (batch) => take(i, batch))));
}

/** Adds or replaces one row of a store in a transaction of its own. */
export async function putRow(store: string, row: unknown): Promise<void> {
  const db = await getDatabase();
  try {
    await db.put(store, row);
  } finally {
    markStoresChanged([store]);
  }
}

/**
 * Commits as soon as the requests already made are done, instead of after a
 * further round trip through the page's event loop: a third faster for the
 * short transactions of a record save.
 */
export function commitWhenDone(tx: ReadWriteTransaction): void {
  if (typeof tx.commit === 'function') tx.commit();
}

/**
 * Runs `work` in one read-write transaction and resolves once it has
 * committed. Any failure, of a request or of `work` itself, aborts the
 * transaction so that none of its writes remain.
 */
export async function inTransaction<T>(
  stores: readonly string[],
  work: (tx: ReadWriteTransaction) => Promise<T>,
): Promise<T> {
  const db = await getDatabase();
  const tx = db.transaction([...stores], 'readwrite');
  try {
    const result = await work(tx);
    await tx.done;
    return result;
  } catch (error) {
    try {
      tx.abort();
    } catch {
      // Already aborted by the failed request.
    }
    await tx.done.catch(() => undefined);
    throw error;
  } finally {
    markStoresChanged(stores, rowsNamed.get(tx));
  }
}
