import { MODULE_TABLES } from './catalogue';
import { getDatabase, inTransaction, META_STORE, type ReadWriteTransaction } from './db';
import { phase } from './phases';

/**
 * Records per module table, practice records left out, kept in the meta store and
 * changed in the same transaction as every write, so the dashboard need not read
 * every record. A missing or malformed entry is rebuilt from the tables on the next
 * read; writers that change many records at once drop it rather than adjust it.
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

/** Adds `delta` to one table's kept count; nothing is written when no count is kept. */
export async function adjustCountIn(
  tx: ReadWriteTransaction,
  kept: TableCounts | undefined,
  table: string,
  delta: number,
): Promise<void> {
  if (!kept || delta === 0) return;
  const valeur = { ...kept, [table]: Math.max(0, (kept[table] ?? 0) + delta) };
  await tx.objectStore(META_STORE).put({ cle: RECORD_COUNTS_KEY, valeur });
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

/** Drops the kept counts: the next read counts the tables again. */
export async function dropCountsIn(tx: ReadWriteTransaction): Promise<void> {
  await tx.objectStore(META_STORE).delete(RECORD_COUNTS_KEY);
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
    for (const table of MODULE_TABLES) {
      counts[table] = ((await tx.objectStore(table).getAll()) as unknown[]).filter(isCounted).length;
    }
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
