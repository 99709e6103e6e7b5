import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { moduleById, type RecordValues } from '../core';
import { keptList, MOST_PLACED, sortedRows, withChanges, type KeptList, type RecordChange } from './keptList';
import { ALL_STATUSES, filteredRecords, filterList, recordsForMode, sortedRecords, type FilteredList, type SortChoice } from './listing';

const consultations = moduleById('module1')!;
const ids = (records: readonly RecordValues[]) => records.map((r) => r.id);

// Few values each, so that ties on every sort column and on the latest change are common.
const recordArb = (id: string) =>
  fc.record({
    id: fc.constant(id),
    modifie_le: fc.constantFrom('2026-01-01T08:00:00.000Z', '2026-01-02T08:00:00.000Z', '', undefined),
    est_formation: fc.boolean(),
    est_exemple: fc.boolean(),
    patient_nom: fc.constantFrom('Élodie Mbemba', 'elodie mbemba', 'Paul Nganga', 'paul', 'Zoé', ''),
    montant_verse: fc.constantFrom(0, 1500, '1 500', '', 'n/a', 250.5),
    date_soin: fc.constantFrom('31/12/2026', '01/01/2027', '30/09/2027', 'bientôt', ''),
    statut: fc.constantFrom('Traité', 'Référé hôpital', 'Observation jour'),
  });

const idArb = fc.constantFrom('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h');
const changeArb = fc.oneof(
  idArb.chain((id) => recordArb(id).map((record) => ({ id, record: record as RecordValues | undefined }))),
  idArb.map((id) => ({ id, record: undefined })),
);
const sortArb = fc.record({
  triColonne: fc.constantFrom('', 'patient_nom', 'montant_verse', 'date_soin', 'statut'),
  triSens: fc.constantFrom('asc' as const, 'desc' as const),
});
const queryArb = fc.record({
  recherche: fc.constantFrom('', 'elo', 'élodie', 'PAUL', '1 500', 'traite', 'z'),
  filtreStatut: fc.constantFrom(ALL_STATUSES, 'Traité', 'Référé hôpital'),
});

/** What the store holds after the changes, read as the store reads it: by id. */
function storeAfter(store: Map<string, RecordValues>, changes: readonly RecordChange[]): Map<string, RecordValues> {
  const next = new Map(store);
  for (const { id, record } of changes) {
    if (record) next.set(id, record);
    else next.delete(id);
  }
  return new Map([...next].sort(([a], [b]) => (a < b ? -1 : 1)));
}

describe('kept list', () => {
  it('placed in place, equals a whole new read, sort and filter of the same records', () => {
    fc.assert(
      fc.property(
        fc.boolean(),
        fc.array(changeArb, { maxLength: 8 }),
        fc.array(fc.tuple(fc.uniqueArray(changeArb, { maxLength: 4, selector: (c) => c.id }), sortArb, queryArb), {
          maxLength: 6,
        }),
        (practice, initial, steps) => {
          let store = storeAfter(new Map(), initial);
          let list: KeptList = keptList(recordsForMode([...store.values()], practice));
          for (const [changes, by, query] of steps) {
            // A sort asked before the change is carried through it as well as the one asked after.
            sortedRows(consultations, list, by);
            store = storeAfter(store, changes);
            list = withChanges(consultations, list, changes, practice)!;
            const fresh = recordsForMode([...store.values()], practice);
            expect(ids(list.records)).toEqual(ids(fresh));
            for (const kept of [by, { ...by, triSens: by.triSens === 'asc' ? 'desc' : 'asc' } as SortChoice]) {
              const expected = filteredRecords(sortedRecords(consultations, fresh, kept), query);
              expect(ids(filteredRecords(sortedRows(consultations, list, kept), query))).toEqual(ids(expected));
            }
          }
        },
      ),
      { numRuns: 300 },
    );
  });

  it.each([
    ['leaves the list when it turns into a practice record', { est_formation: true }, []],
    ['moves to the top when changed last', { modifie_le: '2026-03-01T00:00:00.000Z' }, ['b', 'a']],
    ['stays in place when its change keeps its place', { modifie_le: '2026-01-01T00:00:00.000Z' }, ['a', 'b']],
  ])('a changed record %s', (_, change, expected) => {
    const a = { id: 'a', modifie_le: '2026-02-01T00:00:00.000Z', est_formation: false };
    const b = { id: 'b', modifie_le: '2026-01-01T00:00:00.000Z', est_formation: false };
    const changed = { ...b, ...change };
    const list = withChanges(consultations, keptList([a, b]), [{ id: 'b', record: changed }], false)!;
    expect(ids(list.records)).toEqual(expected.length === 0 ? ['a'] : expected);
  });

  it('asks for a whole new read past the changes it places one by one', () => {
    const changes = Array.from({ length: MOST_PLACED + 1 }, (_, i) => ({ id: `r${i}`, record: undefined }));
    expect(withChanges(consultations, keptList([]), changes, false)).toBeNull();
    expect(withChanges(consultations, keptList([]), changes.slice(1), false)).not.toBeNull();
  });

  it('sorts once per sort asked', () => {
    const list = keptList(recordsForMode([{ id: 'x', patient_nom: 'B' }, { id: 'y', patient_nom: 'a' }], false));
    const by = { triColonne: 'patient_nom', triSens: 'asc' as const };
    const first = sortedRows(consultations, list, by);
    expect(ids(first)).toEqual(['y', 'x']);
    expect(sortedRows(consultations, list, { ...by })).toBe(first);
  });
});

describe('search keystrokes', () => {
  it('each filtered from the previous one equals a filter of the whole list', () => {
    const records = [
      { id: 'a1', patient_nom: 'Élodie Mbemba', statut: 'Référé hôpital', montant_verse: 2000 },
      { id: 'a2', patient_nom: 'Paul Nganga', statut: 'Traité', montant_verse: '1 500' },
      { id: 'a3', patient_nom: 'Paule Elo', statut: 'Traité', montant_verse: 15000 },
    ];
    fc.assert(
      fc.property(fc.array(queryArb, { minLength: 1, maxLength: 8 }), (queries) => {
        let previous: FilteredList | undefined;
        for (const query of queries) {
          const before = previous;
          previous = filterList(records, query, previous);
          expect(ids(previous.rows)).toEqual(ids(filteredRecords(records, query)));
          const narrowed = before?.filtreStatut === query.filtreStatut && previous.needle.includes(before.needle);
          if (narrowed && before.rows.length === previous.rows.length) expect(previous.rows).toBe(before.rows);
        }
      }),
    );
  });
});
