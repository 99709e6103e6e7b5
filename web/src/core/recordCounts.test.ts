import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MODULE_TABLES } from './catalogue';
import { getDatabase, META_STORE, rowsWrittenSince, writeGeneration } from './db';
import { countModuleRecords, countPracticeRecords, practiceKey, RECORD_COUNTS_KEY, type TableCounts } from './recordCounts';
import { applyTombstones, clearSamples, deleteRecords, generateSamples, restoreStoreData, writeRecord } from './store';
import { importSyncPackage } from './syncPackage';
import { resetDatabase } from './testSupport';

beforeEach(resetDatabase);
afterEach(() => vi.restoreAllMocks());

const visits = 'consultations_soins';
const cash = 'caisse_centre_soins';

const isPractice = (record: unknown) => (record as { est_formation?: unknown }).est_formation === true;

/** What a full read of every table gives: the figures the kept counts must always equal. */
async function scannedCounts(): Promise<TableCounts> {
  const db = await getDatabase();
  const counts: TableCounts = {};
  for (const table of MODULE_TABLES) {
    const records = await db.getAll(table);
    counts[table] = records.filter((r) => !isPractice(r)).length;
    counts[practiceKey(table)] = records.filter(isPractice).length;
  }
  return counts;
}

const pick = (counts: TableCounts, key: (table: string) => string) =>
  Object.fromEntries(MODULE_TABLES.map((table) => [table, counts[key(table)]]));
const operationalOf = (counts: TableCounts) => pick(counts, (table) => table);
const practiceOf = (counts: TableCounts) => pick(counts, practiceKey);

async function keptCounts(): Promise<unknown> {
  const db = await getDatabase();
  return ((await db.get(META_STORE, RECORD_COUNTS_KEY)) as { valeur?: unknown } | undefined)?.valeur;
}

describe('record counts kept in the meta store', () => {
  it('recounts without saying that any record changed', async () => {
    await writeRecord(visits, { id: 'v1' }, 'admin');
    await (await getDatabase()).delete(META_STORE, RECORD_COUNTS_KEY);
    const before = writeGeneration();
    expect(await countModuleRecords()).toMatchObject({ [visits]: 1 });
    expect(MODULE_TABLES.map((table) => rowsWrittenSince(table, before)?.size)).toEqual(MODULE_TABLES.map(() => 0));
  });

  it('rebuilds missing counts from the tables, then follows every kind of write', async () => {
    const db = await getDatabase();
    await db.put(visits, { id: 'before', est_formation: false });
    await db.put(visits, { id: 'practice-before', est_formation: true });
    expect(await countModuleRecords()).toEqual(operationalOf(await scannedCounts()));
    expect((await keptCounts()) as TableCounts).toMatchObject({ [visits]: 1, [practiceKey(visits)]: 1, [cash]: 0 });

    // Every kind of write adjusts the kept figure: none leaves a whole-table recount behind it.
    const steps: Array<[string, () => Promise<unknown>]> = [
      ['a creation', () => writeRecord(visits, { id: 'a' }, 'u')],
      ['a practice creation', () => writeRecord(visits, { id: 'p' }, 'u', true)],
      ['a second practice creation', () => writeRecord(cash, { id: 'p2' }, 'u', true)],
      ['a modification', () => writeRecord(visits, { id: 'a', patient_nom: 'Awa' }, 'u')],
      ['the same operation again', () => writeRecord(visits, { id: 'b', op_uuid: 'op-b' }, 'u').then(() => writeRecord(visits, { id: 'b', op_uuid: 'op-b' }, 'u'))],
      ['a deletion of stored, practice and unknown ids', () => deleteRecords(visits, ['a', 'p', 'absent'], 'u')],
      ['samples', () => generateSamples('u')],
      ['a creation after samples', () => writeRecord(cash, { id: 'c' }, 'u')],
      ['clearing samples', () => clearSamples('u')],
      ['pulled deletion markers', () => applyTombstones([{ table: visits, id: 'b', deleted_at: '2026-01-01T00:00:00Z', deleted_by: 'x' }], 'u')],
      ['a restore', () => restoreStoreData({ [cash]: [{ id: 'r1' }, { id: 'r2', est_formation: true }] }, 'u')],
      [
        'a package import over stored records',
        () => importSyncPackage(JSON.stringify({ tables: { [cash]: [{ id: 'r1', version_enregistrement: 2, est_formation: true }, { id: 'n1' }], [visits]: [{ id: 'n2' }] } }), 'u'),
      ],
    ];
    for (const [name, step] of steps) {
      await step();
      expect({ name, kept: await keptCounts() }).toEqual({ name, kept: await scannedCounts() });
      const scanned = await scannedCounts();
      const scan = vi.spyOn(IDBObjectStore.prototype, 'getAll');
      const count = vi.spyOn(IDBObjectStore.prototype, 'count');
      const read = { operational: await countModuleRecords(), practice: await countPracticeRecords() };
      expect({ name, read, scans: scan.mock.calls.length + count.mock.calls.length }).toEqual({
        name,
        read: { operational: operationalOf(scanned), practice: practiceOf(scanned) },
        scans: 0,
      });
      scan.mockRestore();
      count.mockRestore();
    }
  });

  it('rebuilds missing counts a piece at a time, never with a read of a whole table', async () => {
    const db = await getDatabase();
    const tx = db.transaction(visits, 'readwrite');
    for (let i = 0; i < 2500; i++) void tx.store.put({ id: `r${String(i).padStart(4, '0')}`, est_formation: i % 10 === 0 });
    await tx.done;
    const reads = vi.spyOn(IDBObjectStore.prototype, 'getAll');
    expect((await countModuleRecords())[visits]).toBe(2250);
    expect((await countPracticeRecords())[visits]).toBe(250);
    const pieces = reads.mock.calls.map(([, count]) => count);
    expect(pieces.length).toBeGreaterThan(MODULE_TABLES.length);
    expect(pieces.every((count) => typeof count === 'number' && count <= 1000)).toBe(true);
  });
});
