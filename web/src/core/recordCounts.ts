import { MODULE_TABLES } from './catalogue';
import { getDatabase, inTransaction, META_STORE, noteRowsWritten, type ReadWriteTransaction } from './db';
import { phase } from './phases';

/**
 * Records per module table, operational and practice records apart, kept in the
 * meta store and changed in the same transaction as every write, so that neither
 * the dashboard nor the training screen need read every record. A missing or
 * malformed entry is rebuilt from the tables on the next read.
 */
export const RECORD_COUNTS_KEY = 'compteurs_fiches';

/** Figures under a table's name (operational records) and under `practiceKey` of it. */
export type TableCounts = { [key: string]: number };

/** Where the practice records of a table are counted, beside its operational ones. */
export function practiceKey(table: string): string {
  return `${table}:formation`;
}

const COUNTED_KEYS = MODULE_TABLES.flatMap((table) => [table, practiceKey(table)]);

function countsFrom(value: unknown): TableCounts | undefined {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return undefined;
  const counts: TableCounts = {};
  for (const key of COUNTED_KEYS) {
    const n = (value as { [key: string]: unknown })[key];
    if (typeof n !== 'number' || !Number.isInteger(n) || n < 0) return undefined;
    counts[key] = n;
  }
  return counts;
}

function isStored(record: unknown): boolean {
  return !!record && typeof record === 'object';
}

/** A stored operational record (practice records are counted apart). */
function isCounted(record: unknown): boolean {
  return isStored(record) && (record as { est_formation?: unknown }).est_formation !== true;
}

export async function readCountsIn(tx: ReadWriteTransaction): Promise<TableCounts | undefined> {
  const row = (await tx.objectStore(META_STORE).get(RECORD_COUNTS_KEY)) as { valeur?: unknown } | undefined;
  return countsFrom(row?.valeur);
}

/** The figures of `table` that these records make: operational and practice. */
export function figuresOf(table: string, records: readonly unknown[]): TableCounts {
  let counted = 0;
  let practice = 0;
  for (const record of records) {
    if (isCounted(record)) counted++;
    else if (isStored(record)) practice++;
  }
  return { [table]: counted, [practiceKey(table)]: practice };
}

/** How the figures of `table` change when `removed` records give way to `added` ones (absent ones count for nothing). */
export function countChange(table: string, removed: readonly unknown[], added: readonly unknown[]): TableCounts {
  const before = figuresOf(table, removed);
  const after = figuresOf(table, added);
  return { [table]: after[table]! - before[table]!, [practiceKey(table)]: after[practiceKey(table)]! - before[practiceKey(table)]! };
}

/** Adds `change` into `total`. */
export function addCounts(total: TableCounts, change: TableCounts): TableCounts {
  for (const [key, n] of Object.entries(change)) total[key] = (total[key] ?? 0) + n;
  return total;
}

/** Adds each delta to its kept figure; nothing is written when no count is kept. */
export async function adjustCountsIn(
  tx: ReadWriteTransaction,
  kept: TableCounts | undefined,
  deltas: TableCounts,
): Promise<void> {
  const changed = Object.entries(deltas).filter(([, delta]) => delta !== 0);
  if (!kept || changed.length === 0) return;
  const valeur = { ...kept };
  for (const [key, delta] of changed) valeur[key] = Math.max(0, (kept[key] ?? 0) + delta);
  await tx.objectStore(META_STORE).put({ cle: RECORD_COUNTS_KEY, valeur });
}

/**
 * Sets the kept figures of some tables to what a bulk writer knows, so that the
 * next read need not count every record again. Without kept counts to complete,
 * nothing is written unless the figures cover every table.
 */
export async function setCountsIn(
  tx: ReadWriteTransaction,
  kept: TableCounts | undefined,
  figures: TableCounts,
): Promise<void> {
  if (!kept && !COUNTED_KEYS.every((key) => key in figures)) return;
  await tx.objectStore(META_STORE).put({ cle: RECORD_COUNTS_KEY, valeur: { ...kept, ...figures } });
}

const COUNT_PIECE = 1000;

/**
 * The figures of one table, read a thousand records at a time: each piece arrives as
 * a task of its own, so the page paints and answers input between them.
 */
async function figuresIn(
  table: string,
  store: { getAll(query: IDBKeyRange | null, count: number): Promise<unknown[]> },
): Promise<TableCounts> {
  const figures: TableCounts = {};
  let after: IDBValidKey | undefined;
  for (;;) {
    const piece = await store.getAll(after === undefined ? null : IDBKeyRange.lowerBound(after, true), COUNT_PIECE);
    addCounts(figures, figuresOf(table, piece));
    if (piece.length < COUNT_PIECE) return figures;
    after = (piece[piece.length - 1] as { id: IDBValidKey }).id;
  }
}

/** Every kept figure, rebuilt from the tables (and kept again) when missing. */
async function keptCounts(): Promise<TableCounts> {
  const db = await getDatabase();
  const row = (await db.get(META_STORE, RECORD_COUNTS_KEY)) as { valeur?: unknown } | undefined;
  const kept = countsFrom(row?.valeur);
  if (kept) return kept;
  // One transaction over every table: no write can come between the count and its keeping.
  return phase('recount records', () => inTransaction([...MODULE_TABLES, META_STORE], async (tx) => {
    const counts: TableCounts = {};
    for (const table of MODULE_TABLES) {
      // Only read: the lists and snapshots kept from these tables stay true.
      noteRowsWritten(tx, table, []);
      addCounts(counts, await figuresIn(table, tx.objectStore(table)));
    }
    await tx.objectStore(META_STORE).put({ cle: RECORD_COUNTS_KEY, valeur: counts });
    return counts;
  }));
}

/** Operational records per module table, from the kept counts. */
export async function countModuleRecords(): Promise<TableCounts> {
  const kept = await keptCounts();
  return Object.fromEntries(MODULE_TABLES.map((table) => [table, kept[table]!]));
}

/** Practice records per module table, from the kept counts. */
export async function countPracticeRecords(): Promise<TableCounts> {
  const kept = await keptCounts();
  return Object.fromEntries(MODULE_TABLES.map((table) => [table, kept[practiceKey(table)]!]));
}
