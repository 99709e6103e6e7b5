import { describe, expect, it } from 'vitest';
import { moduleById, shortColumnLabel, type RecordValues } from '../core';
import {
  ALL_STATUSES,
  allSelected,
  compactColumns,
  displayedRecords,
  indicatorRecords,
  listHeaderSuffix,
  nextSort,
  recordsForMode,
  toggleAll,
} from './listing';

const consultations = moduleById('module1')!;
const pharmacy = moduleById('module3')!;
const query = { recherche: '', filtreStatut: ALL_STATUSES, triColonne: '', triSens: 'asc' as const };

const visits: RecordValues[] = [
  { id: 'a1b2c3d4-0001', code_soin: 'CON-1', patient_nom: 'Élodie Mbemba', statut: 'Référé hôpital', montant_verse: 2000 },
  { id: 'ffee0000-0002', code_soin: 'CON-2', patient_nom: 'Paul Nganga', statut: 'Traité', montant_verse: '1 500' },
  { id: 'ffee0000-0003', code_soin: 'CON-3', patient_nom: 'Rose Kaya', statut: 'Traité', montant_verse: '' },
];

const ids = (records: RecordValues[]) => records.map((r) => r.id);

describe('displayed list', () => {
  it.each([
    ['referé', ['a1b2c3d4-0001']],
    ['  ELODIE ', ['a1b2c3d4-0001']],
    ['c3d4', ['a1b2c3d4-0001']],
    ['traite', ['ffee0000-0002', 'ffee0000-0003']],
    ['nothing like it', []],
    ['2 000', ['a1b2c3d4-0001']],
    ['2\u00a0000', ['a1b2c3d4-0001']],
    ['1500', ['ffee0000-0002']],
    ['1 500', ['ffee0000-0002']],
    ['1 ffee', []],
  ])('search %j finds %o', (recherche, expected) => {
    expect(ids(displayedRecords(consultations, visits, { ...query, recherche }))).toEqual(expected);
  });

  it('filters on the exact status and combines with the search', () => {
    const filtered = displayedRecords(consultations, visits, { ...query, filtreStatut: 'Traité', recherche: 'rose' });
    expect(ids(filtered)).toEqual(['ffee0000-0003']);
    expect(displayedRecords(consultations, visits, { ...query, filtreStatut: 'Trait' })).toEqual([]);
  });

  const stock: RecordValues[] = [
    { id: 's12', quantite_stock: 12, date_peremption: '30/09/2027', designation_dci: 'Éthambutol', valeur_stock: '1 000' },
    { id: 's9', quantite_stock: '9', date_peremption: '31/12/2026', designation_dci: 'eau stérile', valeur_stock: 250 },
    { id: 'sx', quantite_stock: '', date_peremption: 'bientôt', designation_dci: 'Zinc', valeur_stock: 'n/a' },
  ];

  it.each([
    ['quantite_stock', 'asc', ['sx', 's9', 's12']],
    ['quantite_stock', 'desc', ['s12', 's9', 'sx']],
    ['date_peremption', 'asc', ['s9', 's12', 'sx']],
    ['designation_dci', 'asc', ['s9', 's12', 'sx']],
    ['valeur_stock', 'asc', ['sx', 's9', 's12']],
  ] as const)('sorts on %s %s', (triColonne, triSens, expected) => {
    expect(ids(displayedRecords(pharmacy, stock, { ...query, triColonne, triSens }))).toEqual(expected);
  });

  it('flips the sorted column and starts another one ascending', () => {
    expect(nextSort({ triColonne: 'a', triSens: 'asc' }, 'a')).toEqual({ triColonne: 'a', triSens: 'desc' });
    expect(nextSort({ triColonne: 'a', triSens: 'desc' }, 'a')).toEqual({ triColonne: 'a', triSens: 'asc' });
    expect(nextSort({ triColonne: 'a', triSens: 'desc' }, 'b')).toEqual({ triColonne: 'b', triSens: 'asc' });
  });
});

describe('loading order', () => {
  it('keeps the records of the mode, latest change first and undated last', () => {
    const records: RecordValues[] = [
      { id: 'old', modifie_le: '2026-01-01T00:00:00.000Z' },
      { id: 'undated' },
      { id: 'practice', modifie_le: '2026-06-01T00:00:00.000Z', est_formation: true },
      { id: 'new', modifie_le: '2026-05-01T00:00:00.000Z', est_formation: false },
    ];
    expect(ids(recordsForMode(records, false))).toEqual(['new', 'old', 'undated']);
    expect(ids(recordsForMode(records, true))).toEqual(['practice']);
  });
});

describe('indicators and header', () => {
  const samples = [
    { id: 'ex-module1-1', est_exemple: true, montant_verse: 3500, statut: 'Traité' },
    { id: 'ex-module1-2', est_exemple: true, montant_verse: 2500, statut: 'Pansement suivi' },
  ];
  const real = { id: 'r', est_exemple: false, montant_verse: 1000, statut: 'Traité' };

  it('counts only real records once one exists', () => {
    const total = consultations.indicateurs.find((i) => i.libelle === 'Total soins')!;
    expect(total.formule(indicatorRecords([...samples, real]))).toBe(1);
    expect(total.formule(indicatorRecords(samples))).toBe(2);
  });

  it.each([
    [[...samples, real], true, '3 éléments'],
    [samples, true, '2 éléments (exemples)'],
    [[real], false, '1 élément · Lecture seule'],
    [[], true, '0 élément'],
  ])('header of %j', (records, canWrite, expected) => {
    expect(listHeaderSuffix(records, canWrite)).toBe(expected);
  });
});

describe('phone table', () => {
  it.each([
    ['module1', ['code_soin', 'montant_verse', 'statut'], ['Réf.', 'Montant', 'Statut']],
    ['module2', ['code_garde', 'date_garde', 'statut'], ['Réf.', 'Date', 'Statut']],
    ['module3', ['code_med', 'valeur_stock', 'statut'], ['Code DCI', 'Prix', 'Statut']],
    ['module4', ['code_action', 'date_action', 'statut'], ['Réf.', 'Date', 'Statut']],
    ['module5', ['numero_piece', 'montant_mvt', 'statut'], ['Réf.', 'Montant', 'Statut']],
  ])('%s compact columns', (id, keys, labels) => {
    const columns = compactColumns(moduleById(id)!);
    expect(columns.map((f) => f.cle)).toEqual(keys);
    expect(columns.map((f) => shortColumnLabel(f))).toEqual(labels);
  });
});

describe('selection', () => {
  it('compares the displayed ids with the selection, not their counts', () => {
    const [a, b, c] = visits.map((record) => String(record.id));
    expect(allSelected(['x', 'y', 'z'], visits)).toBe(false);
    expect(toggleAll(['x', 'y'], visits)).toEqual(['x', 'y', a, b, c]);
    expect(allSelected([c, 'x', a, b], visits)).toBe(true);
    expect(toggleAll([c, 'x', a, b], visits)).toEqual(['x']);
    expect(toggleAll([b], visits)).toEqual([b, a, c]);
    expect(allSelected([], [])).toBe(false);
  });
});
