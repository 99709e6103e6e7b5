import { MODULE_TABLES } from './catalogue';
import { getDatabase, inTransaction, META_STORE, type ReadWriteTransaction } from './db';
import { phase } from './phases';

/**
 * Records per module table, practice records left out, kept in the meta store and
 * changed in the same transaction as every write, so the dashboard need not read
 * every record. A missing or malformed entry is rebuilt from the tables on the next
 * read.
 */
export const RECORD_COUNTS_KEY = 'compteurs_fiches';

export type TableCounts = { [table: string]: number };

function countsFrom(value: unknown): TableCounts | undefined {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return undefined;
  const counts: TableCounts = {};
  for (const table of MODULE_TABLES) {
    const n = (value as { [table: string]: unknown })[table];
    if (typeof n !== 'number' || !Number.isInteger(n) || n < 0) return undefined;
    counts[table] = n;
  }
  return counts;
}

/** A stored operational record (practice records are not counted). */
export function isCounted(record: unknown): boolean {
  return !!record && typeof record === 'object' && (record as { est_formation?: unknown }).est_formation !== true;
}

export async function readCountsIn(tx: ReadWriteTransaction): Promise<TableCounts | undefined> {
  const row = (await tx.objectStore(META_STORE).get(RECORD_COUNTS_KEY)) as { valeur?: unknown } | undefined;
  return countsFrom(row?.valeur);
}

/** Adds each table's delta to its kept count; nothing is written when no count is kept. */
export async function adjustCountsIn(
  tx: ReadWriteTransaction,
  kept: TableCounts | undefined,
  deltas: TableCounts,
): Promise<void> {
  const changed = Object.entries(deltas).filter(([, delta]) => delta !== 0);
  if (!kept || changed.length === 0) return;
  const valeur = { ...kept };
  for (const [table, delta] of changed) valeur[table] = Math.max(0, (kept[table] ?? 0) + delta);
  await tx.objectStore(META_STORE).put({ cle: RECORD_COUNTS_KEY, valeur });
}

/** Adds `delta` to one table's kept count; nothing is written when no count is kept. */
export function adjustCountIn(
  tx: ReadWriteTransaction,
  kept: TableCounts | undefined,
  table: string,
  delta: number,
): Promise<void> {
  return adjustCountsIn(tx, kept, { [table]: delta });
}

/** How many of these records the counts take in. */
export function countedAmong(records: readonly unknown[]): number {
  let n = 0;
  for (const record of records) if (isCounted(record)) n++;
  return n;
}

/**
 * Sets the kept counts of some tables to figures a bulk writer knows, so that the
 * next read need not count every record again. Without kept counts to complete,
 * nothing is written unless the figures cover every table.
 */
export async function setCountsIn(
  tx: ReadWriteTransaction,
  kept: TableCounts | undefined,
  figures: TableCounts,
): Promise<void> {
  if (!kept && !MODULE_TABLES.every((table) => table in figures)) return;
  await tx.objectStore(META_STORE).put({ cle: RECORD_COUNTS_KEY, valeur: { ...kept, ...figures } });
}

const COUNT_PIECE = 1000;

/**
 * The counted records of one table, read a thousand at a time: each piece arrives as
 * a task of its own, so the page paints and answers input between them.
 */
async function countCountedIn(store: { getAll(query: IDBKeyRange | null, count: number): Promise<unknown[]> }): Promise<number> {
  let counted = 0;
  let after: IDBValidKey | undefined;
  for (;;) {
    const piece = await store.getAll(after === undefined ? null : IDBKeyRange.lowerBound(after, true), COUNT_PIECE);
    counted += countedAmong(piece);
    if (piece.length < COUNT_PIECE) return counted;
    after = (piece[piece.length - 1] as { id: IDBValidKey }).id;
  }
}

/** The kept counts, rebuilt from the tables (and kept again) when missing. */
export async function countModuleRecords(): Promise<TableCounts> {
  const db = await getDatabase();
  const row = (await db.get(META_STORE, RECORD_COUNTS_KEY)) as { valeur?: unknown } | undefined;
  const kept = countsFrom(row?.valeur);
  if (kept) return kept;
  // One transaction over every table: no write can come between the count and its keeping.
  return phase('recount records', () => inTransaction([...MODULE_TABLES, META_STORE], async (tx) => {
    const counts: TableCounts = {};
    for (const table of MODULE_TABLES) counts[table] = await countCountedIn(tx.objectStore(table));
    await tx.objectStore(META_STORE).put({ cle: RECORD_COUNTS_KEY, valeur: counts });
    return counts;
  }));
}

/**
 * Practice records per module table: every stored record less the kept operational
 * count, both read in one transaction so that no write falls between them.
 */
export async function countPracticeRecords(): Promise<TableCounts> {
  await countModuleRecords();
  const db = await getDatabase();
  const tx = db.transaction([...MODULE_TABLES, META_STORE], 'readonly');
  const row = (await tx.objectStore(META_STORE).get(RECORD_COUNTS_KEY)) as { valeur?: unknown } | undefined;
  const operational = countsFrom(row?.valeur) ?? {};
  const counts: TableCounts = {};
  for (const table of MODULE_TABLES) counts[table] = Math.max(0, (await tx.objectStore(table).count()) - (operational[table] ?? 0));
  return counts;
}
