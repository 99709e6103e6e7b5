import { applyFormulas, isModuleTable, MODULES, MODULE_TABLES } from './catalogue';
import type { RecordValues } from './catalogue';
import { randomUuid } from './crypto';
import {
  commitWhenDone,
  getDatabase,
  inTransaction,
  JOURNAL_STORE,
  META_STORE,
  noteRowsWritten,
  readAllRecordsIn,
  SETTINGS_STORE,
  type ReadWriteTransaction,
} from './db';
import { addAuditEntryAfter, appendAuditEntry, lastAuditEntry } from './journal';
import { phase } from './phases';
import { addCounts, adjustCountsIn, countChange, figuresOf, readCountsIn, setCountsIn, type TableCounts } from './recordCounts';
import { latestById, replacementPlan, type StoredRow } from './replacement';
import {
  mergeTombstoneLists,
  tombstonesFrom,
  TOMBSTONES_KEY,
  withoutTombstone,
  type Tombstone,
} from './tombstones';

/** One stored business record: its module's fields plus the system fields. */
export interface Record {
  id: string;
  op_uuid: string;
  version_enregistrement: number;
  cree_le: string;
  modifie_le: string;
  est_exemple?: boolean;
  est_formation: boolean;
  [cle: string]: unknown;
}

/** A refusal with a French message meant for the user. */
export class StoreError extends Error {
  override name = 'StoreError';
}

/** Decrypted backup content: the organisation profile and one list per module table. */
export type RestorePayload = { readonly [member: string]: unknown };

export interface RestoreResult {
  tables: number;
  lignes: number;
  /** The organisation profile, when the payload held one. */
  structure?: object;
}

// Accounts, settings, the journal and training results share the database;
// nothing that arrives from outside may write there.
function assertModuleTable(table: string): void {
  if (!isModuleTable(table)) {
    throw new StoreError(
      `Table inconnue « ${table} » : seules les fiches des cinq modules peuvent être enregistrées ou supprimées.`,
    );
  }
}

function isBlank(value: unknown): boolean {
  return value === undefined || value === null || value === '';
}

function textOrNew(value: unknown): string {
  return isBlank(value) ? randomUuid() : String(value);
}

function nextVersion(previous: Record | undefined): number {
  const version = Number(previous?.version_enregistrement);
  return Number.isFinite(version) && version >= 1 ? Math.floor(version) + 1 : 1;
}

async function readTombstonesIn(tx: ReadWriteTransaction): Promise<Tombstone[]> {
  const row = (await tx.objectStore(META_STORE).get(TOMBSTONES_KEY)) as
    | { valeur?: unknown }
    | undefined;
  return tombstonesFrom(row?.valeur);
}

async function writeTombstonesIn(tx: ReadWriteTransaction, list: Tombstone[]): Promise<void> {
  await tx.objectStore(META_STORE).put({ cle: TOMBSTONES_KEY, valeur: list });
}

/**
 * Stores a record change, withdraws the record's deletion marker and seals a
 * journal entry, all in one transaction. Re-applying the same operation id
 * returns the stored record and writes nothing.
 */
export async function writeRecord(
  table: string,
  values: RecordValues,
  user: string,
  practice = false,
): Promise<Record> {
  assertModuleTable(table);
  const now = new Date().toISOString();
  // A record given no id gets a new random one, which nothing stored can carry:
  // neither a record nor a deletion marker (a list of up to 2000) is read for it.
  const known = !isBlank(values.id);
  const id = textOrNew(values.id);
  const operation = textOrNew(values.op_uuid);
  return inTransaction([table, JOURNAL_STORE, META_STORE], async (tx) => {
    noteRowsWritten(tx, table, [id]);
    const records = tx.objectStore(table);
    // Independent reads go out together: each await is a round trip to the
    // database, and a save is mostly waiting on those.
    const [previous, tombstones, lastEntry, counts] = await Promise.all([
      known ? (records.get(id) as Promise<Record | undefined>) : undefined,
      practice || !known ? [] : readTombstonesIn(tx),
      practice ? undefined : lastAuditEntry(tx),
      readCountsIn(tx),
    ]);
    if (previous && previous.op_uuid === operation) return previous;
    const version = nextVersion(previous);
    const record: Record = {
      ...previous,
      ...values,
      id,
      op_uuid: operation,
      version_enregistrement: version,
      cree_le: typeof previous?.cree_le === 'string' ? previous.cree_le : now,
      modifie_le: now,
      est_formation: practice,
    };
    const writes: Promise<unknown>[] = [
      records.put(record),
      adjustCountsIn(tx, counts, countChange(table, [previous], [record])),
    ];
    if (!practice) {
      const remaining = withoutTombstone(tombstones, table, id);
      if (remaining) writes.push(writeTombstonesIn(tx, remaining));
      const action = previous ? 'MODIFICATION' : 'CREATION';
      writes.push(
        addAuditEntryAfter(tx, lastEntry, user, action, `${table}:${id}`, `version=${version}`),
      );
    }
    commitWhenDone(tx);
    await Promise.all(writes);
    return record;
  });
}

/**
 * Deletes records and leaves a deletion marker for every id given, stored or
 * not, so that the deletion reaches other devices. Returns the number of ids.
 */
export async function deleteRecords(
  table: string,
  ids: readonly string[],
  user: string,
): Promise<number> {
  assertModuleTable(table);
  if (ids.length === 0) return 0;
  const now = new Date().toISOString();
  return inTransaction([table, JOURNAL_STORE, META_STORE], async (tx) => {
    const records = tx.objectStore(table);
    noteRowsWritten(tx, table, ids.map(String));
    // Each record is read before its deletion (requests run in order) to keep the count right.
    const stored = ids.map((id) => records.get(String(id)));
    const [tombstones, lastEntry, counts, ...found] = await Promise.all([
      readTombstonesIn(tx),
      lastAuditEntry(tx),
      readCountsIn(tx),
      ...stored,
      ...ids.map((id) => records.delete(String(id))),
    ]);
    const markers = ids.map((id) => ({ table, id: String(id), deleted_at: now, deleted_by: user }));
    const writes = [
      writeTombstonesIn(tx, mergeTombstoneLists(tombstones, markers)),
      addAuditEntryAfter(tx, lastEntry, user, 'SUPPRESSION_GROUPEE', table, `nb=${ids.length}`),
      adjustCountsIn(tx, counts, countChange(table, found.slice(0, ids.length), [])),
    ];
    commitWhenDone(tx);
    await Promise.all(writes);
    return ids.length;
  });
}

/** The kept deletion markers; a missing or malformed list reads as empty. */
export async function readTombstones(): Promise<Tombstone[]> {
  const db = await getDatabase();
  const row = (await db.get(META_STORE, TOMBSTONES_KEY)) as { valeur?: unknown } | undefined;
  return tombstonesFrom(row?.valeur);
}

/** Adds incoming markers to the kept list and returns the list as stored. */
export async function mergeTombstones(incoming: readonly unknown[]): Promise<Tombstone[]> {
  return inTransaction([META_STORE], async (tx) => {
    const merged = mergeTombstoneLists(await readTombstonesIn(tx), tombstonesFrom(incoming));
    await writeTombstonesIn(tx, merged);
    return merged;
  });
}

/**
 * Deletes the records that incoming markers name (a marker always wins over a
 * stored record), keeps every marker and returns the number of records deleted.
 */
export async function applyTombstones(incoming: readonly unknown[], user: string): Promise<number> {
  const tombstones = tombstonesFrom(incoming);
  if (tombstones.length === 0) return 0;
  const applicable = tombstones.filter((t) => isModuleTable(t.table) && t.id !== '');
  const tables = [...new Set(applicable.map((t) => t.table))];
  let deleted = 0;
  if (tables.length > 0) {
    deleted = await inTransaction([...tables, META_STORE], async (tx) => {
      // All lookups go out at once: one round trip to the database instead of one per marker.
      const named = [...new Map(applicable.map((t) => [`${t.table}|${t.id}`, t])).values()];
      const [kept, ...stored] = await Promise.all([
        readCountsIn(tx),
        ...named.map(({ table, id }) => tx.objectStore(table).get(id)),
      ]);
      const present = named.filter((_, i) => stored[i] !== undefined);
      const deltas: TableCounts = {};
      named.forEach(({ table }, i) => addCounts(deltas, countChange(table, [stored[i]], [])));
      await Promise.all([
        ...present.map(({ table, id }) => tx.objectStore(table).delete(id)),
        adjustCountsIn(tx, kept, deltas),
      ]);
      return present.length;
    });
  }
  await mergeTombstones(tombstones);
  if (deleted > 0) await appendAuditEntry(user, 'SYNC_TOMBSTONES', 'sync_locale', `nb=${deleted}`);
  return deleted;
}

/**
 * Stores the two samples of every module that are not stored yet, with their
 * computed fields, and journals how many were created.
 */
export async function generateSamples(user: string): Promise<number> {
  const now = new Date().toISOString();
  return inTransaction([...MODULE_TABLES, JOURNAL_STORE, META_STORE], async (tx) => {
    const kept = await readCountsIn(tx);
    const deltas: TableCounts = {};
    let created = 0;
    for (const module of MODULES) {
      const store = tx.objectStore(module.table);
      for (const [index, sample] of module.exemples.entries()) {
        const id = `ex-${module.id}-${index + 1}`;
        if ((await store.getKey(id)) !== undefined) continue;
        const record = {
          ...applyFormulas(module, sample),
          id,
          op_uuid: `op-${id}`,
          version_enregistrement: 1,
          cree_le: now,
          modifie_le: now,
          est_exemple: true,
          est_formation: false,
        };
        await store.put(record);
        created++;
        addCounts(deltas, countChange(module.table, [], [record]));
      }
    }
    await adjustCountsIn(tx, kept, deltas);
    await appendAuditEntry(user, 'GENERATION_EXEMPLES', 'tous_modules', `nb=${created}`, tx);
    return created;
  });
}

/** Deletes every sample record, without deletion markers: this stays local. */
export async function clearSamples(user: string): Promise<number> {
  return inTransaction([...MODULE_TABLES, JOURNAL_STORE, META_STORE], async (tx) => {
    const kept = await readCountsIn(tx);
    const deltas: TableCounts = {};
    let deleted = 0;
    for (const table of MODULE_TABLES) {
      let cursor = await tx.objectStore(table).openCursor();
      while (cursor) {
        if ((cursor.value as Record).est_exemple === true) {
          addCounts(deltas, countChange(table, [cursor.value], []));
          await cursor.delete();
          deleted++;
        }
        cursor = await cursor.continue();
      }
    }
    await adjustCountsIn(tx, kept, deltas);
    await appendAuditEntry(user, 'EFFACEMENT_EXEMPLES', 'tous_modules', `nb=${deleted}`, tx);
    return deleted;
  });
}

function isStorableRow(row: unknown): boolean {
  if (typeof row !== 'object' || row === null || Array.isArray(row)) return false;
  const id = (row as { id?: unknown }).id;
  return typeof id === 'string' && id !== '';
}

function isPlainObject(value: unknown): value is object {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const PUT_BATCH_ON_PAGE = 500;

/**
 * Stores many rows. On the page, in batches: each batch's answers arrive as
 * separate tasks, so the page paints between them while the one transaction
 * stays open. A worker has nothing to paint and asks for every put at once,
 * which keeps the database busy: in this web view awaited batches of 500 made
 * a worker's 50,000 puts up to 40 % slower when the database was not the bound.
 */
export async function putInBatches(store: { put(row: object): Promise<unknown> }, rows: readonly object[]): Promise<void> {
  const batch = typeof document === 'undefined' ? rows.length : PUT_BATCH_ON_PAGE;
  for (let start = 0; start < rows.length; start += batch) {
    await Promise.all(rows.slice(start, start + batch).map((row) => store.put(row)));
  }
}

/**
 * Replaces every module table the payload holds a list for, and the
 * organisation profile when it holds one. Everything happens in one
 * transaction: a failure leaves the store exactly as it was. Stored records
 * equal to the restored ones are left as they are.
 */
export async function restoreStoreData(
  payload: RestorePayload,
  user: string,
): Promise<RestoreResult> {
  const replaced = MODULES.filter((module) => Array.isArray(payload[module.table]));
  for (const module of replaced) {
    if (!(payload[module.table] as unknown[]).every(isStorableRow)) {
      throw new StoreError(
        `Sauvegarde illisible : la table « ${module.table} » contient une fiche sans identifiant. Rien n’a été restauré.`,
      );
    }
  }
  const structure = isPlainObject(payload.structure) ? payload.structure : undefined;
  const stores = [...MODULE_TABLES, SETTINGS_STORE, JOURNAL_STORE, META_STORE];
  return phase('restore transaction', () => inTransaction(stores, async (tx) => {
    let lignes = 0;
    // All tables are read at once: the database answers one read while the last one is unpacked here.
    const [kept, ...storedTables] = await Promise.all([
      readCountsIn(tx),
      ...replaced.map((module) => phase('read stored records', () => readAllRecordsIn(tx.objectStore(module.table)))),
    ]);
    const figures: TableCounts = {};
    for (const [i, module] of replaced.entries()) {
      const rows = payload[module.table] as StoredRow[];
      const store = tx.objectStore(module.table);
      const plan = replacementPlan(storedTables[i] as StoredRow[], rows);
      if (plan.clear) await phase('clear store', () => store.clear());
      await phase('delete records', () => Promise.all(plan.deletes.map((id) => store.delete(id))));
      await phase('write records', () => putInBatches(store, plan.puts));
      addCounts(figures, figuresOf(module.table, latestById(rows)));
      lignes += rows.length;
    }
    await setCountsIn(tx, kept, figures);
    if (structure) await tx.objectStore(SETTINGS_STORE).put({ cle: 'structure', valeur: structure });
    const details = `tables=${replaced.length};lignes=${lignes}`;
    await appendAuditEntry(user, 'RESTAURATION_SAUVEGARDE', 'base_locale', details, tx);
    return structure ? { tables: replaced.length, lignes, structure } : { tables: replaced.length, lignes };
  }));
}

/** Every record of one module table, read in pieces so that a large table never holds the page. */
export async function readRecords(table: string): Promise<Record[]> {
  assertModuleTable(table);
  const db = await getDatabase();
  return (await readAllRecordsIn(db.transaction(table).store)) as Record[];
}

/**
 * The newest records of one module table by creation, newest first: the first
 * `limit` that `keep` accepts among the `scanned` newest (with any that share
 * the oldest of their creation instants). A list shows these while the whole
 * table is still being read. Three requests whatever the limit: a key cursor
 * skips to the oldest instant wanted and one read takes everything newer.
 */
export async function readNewestRecords(
  table: string,
  limit: number,
  keep: (record: Record) => boolean,
  scanned = limit * 4,
): Promise<Record[]> {
  assertModuleTable(table);
  const db = await getDatabase();
  const index = db.transaction(table).store.index('cree_le');
  let cursor = await index.openKeyCursor(null, 'prev');
  if (!cursor) return [];
  if (scanned > 1) cursor = await cursor.advance(scanned - 1);
  const newest = (await index.getAll(cursor ? IDBKeyRange.lowerBound(cursor.key) : null)) as Record[];
  return newest.reverse().filter(keep).slice(0, limit);
}

/** The records of one module table with these ids, in their order: undefined where none is stored. */
export async function readRecordsById(table: string, ids: readonly string[]): Promise<Array<Record | undefined>> {
  assertModuleTable(table);
  const store = (await getDatabase()).transaction(table).store;
  return (await Promise.all(ids.map((id) => store.get(id)))) as Array<Record | undefined>;
}

/** Whether one module table holds a record with this id. */
export async function recordExists(table: string, id: string): Promise<boolean> {
  assertModuleTable(table);
  const db = await getDatabase();
  return (await db.getKey(table, id)) !== undefined;
}

/** The records of one module table whose value in an indexed list column equals `value`. */
export async function recordsWithValue(table: string, column: string, value: string): Promise<Record[]> {
  assertModuleTable(table);
  const db = await getDatabase();
  return (await db.getAllFromIndex(table, column, value)) as Record[];
}
