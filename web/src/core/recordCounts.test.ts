import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import { MODULE_TABLES } from './catalogue';
import { getDatabase, META_STORE } from './db';
import { countModuleRecords, RECORD_COUNTS_KEY, type TableCounts } from './recordCounts';
import { applyTombstones, clearSamples, deleteRecords, generateSamples, restoreStoreData, writeRecord } from './store';
import { importSyncPackage } from './syncPackage';
import { resetDatabase } from './testSupport';

beforeEach(resetDatabase);

const visits = 'consultations_soins';
const cash = 'caisse_centre_soins';

/** What a full read of every table gives: the figure the kept counts must always equal. */
async function scannedCounts(): Promise<TableCounts> {
  const db = await getDatabase();
  const counts: TableCounts = {};
  for (const table of MODULE_TABLES) {
    counts[table] = (await db.getAll(table)).filter((r) => (r as { est_formation?: unknown }).est_formation !== true).length;
  }
  return counts;
}

async function keptCounts(): Promise<unknown> {
  const db = await getDatabase();
  return ((await db.get(META_STORE, RECORD_COUNTS_KEY)) as { valeur?: unknown } | undefined)?.valeur;
}

describe('record counts kept in the meta store', () => {
  it('rebuilds missing counts from the tables, then follows every kind of write', async () => {
    const db = await getDatabase();
    await db.put(visits, { id: 'before', est_formation: false });
    await db.put(visits, { id: 'practice-before', est_formation: true });
    expect(await countModuleRecords()).toEqual(await scannedCounts());
    expect((await keptCounts()) as TableCounts).toMatchObject({ [visits]: 1, [cash]: 0 });

    // Writes adjust the kept figure, or drop it for a rebuild where they cannot tell it cheaply.
    const steps: Array<[string, () => Promise<unknown>, 'adjusts' | 'drops']> = [
      ['a creation', () => writeRecord(visits, { id: 'a' }, 'u'), 'adjusts'],
      ['a practice creation', () => writeRecord(visits, { id: 'p' }, 'u', true), 'adjusts'],
      ['a modification', () => writeRecord(visits, { id: 'a', patient_nom: 'Awa' }, 'u'), 'adjusts'],
      ['the same operation again', () => writeRecord(visits, { id: 'b', op_uuid: 'op-b' }, 'u').then(() => writeRecord(visits, { id: 'b', op_uuid: 'op-b' }, 'u')), 'adjusts'],
      ['a deletion of stored, practice and unknown ids', () => deleteRecords(visits, ['a', 'p', 'absent'], 'u'), 'adjusts'],
      ['samples', () => generateSamples('u'), 'drops'],
      ['a creation after samples', () => writeRecord(cash, { id: 'c' }, 'u'), 'adjusts'],
      ['clearing samples', () => clearSamples('u'), 'drops'],
      ['pulled deletion markers', () => applyTombstones([{ table: visits, id: 'b', deleted_at: '2026-01-01T00:00:00Z', deleted_by: 'x' }], 'u'), 'drops'],
      ['a restore', () => restoreStoreData({ [cash]: [{ id: 'r1' }, { id: 'r2', est_formation: true }] }, 'u'), 'adjusts'],
      [
        'a package import over stored records',
        () => importSyncPackage(JSON.stringify({ tables: { [cash]: [{ id: 'r1', version_enregistrement: 2, est_formation: true }, { id: 'n1' }], [visits]: [{ id: 'n2' }] } }), 'u'),
        'adjusts',
      ],
    ];
    for (const [name, step, kind] of steps) {
      await step();
      if (kind === 'adjusts') expect({ name, kept: await keptCounts() }).toEqual({ name, kept: await scannedCounts() });
      else expect({ name, kept: await keptCounts() }).toEqual({ name, kept: undefined });
      expect({ name, counts: await countModuleRecords() }).toEqual({ name, counts: await scannedCounts() });
    }
  });
});
