import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import { countRecords } from '../app';
import { MODULES } from './catalogue';
import { withoutPracticeRecords } from './practice';
import { readRecords, readTombstones, writeRecord } from './store';
import { journalEntries, resetDatabase } from './testSupport';

const table = MODULES[0]!.table;

describe('practice records', () => {
  beforeEach(resetDatabase);

  it('stay out of the journal, the deletion markers, the counts and every shared list', async () => {
    await writeRecord(table, { id: 'real', patient_nom: 'Awa' }, 'chef');
    await writeRecord(table, { id: 'essai', patient_nom: 'Exercice' }, 'chef', true);
    await writeRecord(table, { id: 'essai', patient_nom: 'Exercice modifié' }, 'chef', true);

    expect((await journalEntries()).map((e) => e.cible)).toEqual([`${table}:real`]);
    expect(await readTombstones()).toEqual([]);
    expect((await countRecords())?.[MODULES[0]!.id]).toBe(1);
    expect(withoutPracticeRecords(await readRecords(table)).map((r) => r.id)).toEqual(['real']);
  });
});
