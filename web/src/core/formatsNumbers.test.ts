import { describe, expect, it } from 'vitest';
import { MODULES } from './catalogue';
import {
  formatAmount,
  formatFieldValue,
  formatNumberInput,
  isAmountField,
  hasTypedFraction,
  parseNumberInput,
  readNumber,
} from './formatsNumbers';

describe('formatAmount', () => {
  it.each([
    [38500, 'FCFA', '38 500 FCFA'],
    [0, undefined, '0 FCFA'],
    [1234567.5, undefined, '1 234 568 FCFA'],
    [-1500, undefined, '-1 500 FCFA'],
    [2.5, undefined, '3 FCFA'],
    [-2.5, undefined, '-2 FCFA'],
    [-0.4, undefined, '0 FCFA'],
    [999, 'CDF', '999 CDF'],
    [1e15, undefined, '1 000 000 000 000 000 FCFA'],
    [NaN, undefined, '0 FCFA'],
    [Infinity, undefined, '0 FCFA'],
    [null, undefined, '0 FCFA'],
    ['abc', undefined, '0 FCFA'],
    ['12 500', undefined, '12 500 FCFA'],
  ])('%j %s gives %j', (n, currency, expected) => {
    expect(formatAmount(n, currency)).toBe(expected);
  });
});

describe('isAmountField', () => {
  it('recognises exactly the money fields of the catalogue', () => {
    const money = MODULES.flatMap((m) => m.champs)
      .filter((f) => isAmountField(f.cle, f.type))
      .map((f) => f.cle);
    expect([...new Set(money)]).toEqual([
      'montant_attendu',
      'montant_verse',
      'reste_a_payer',
      'prix_unitaire',
      'valeur_stock',
      'montant_mvt',
    ]);
  });

  it.each([
    ['montant_verse', 'montant', true],
    ['duree_mois', 'montant', true],
    ['total_general', 'calcule', true],
    ['salaire_base', 'entier', true],
    ['total_general', 'texte', false],
    ['nb_total', 'calcule', false],
    ['TAUX_remise', 'entier', false],
    ['age_patient', 'entier', false],
    ['quantite_stock', 'entier', false],
    ['personnes_touchees', 'entier', false],
  ])('%s as %s: %s', (key, type, expected) => {
    expect(isAmountField(key, type)).toBe(expected);
  });
});

describe('formatFieldValue', () => {
  const amount = { cle: 'montant_verse', type: 'montant' } as const;
  const whole = { cle: 'age_patient', type: 'entier' } as const;
  const text = { cle: 'patient_nom', type: 'texte' } as const;

  it.each([
    [amount, 38500, 'FCFA', '38 500 FCFA'],
    [amount, '', 'CDF', '0 CDF'],
    [amount, 'n/a', 'FCFA', '0 FCFA'],
    [amount, '2 500,6', 'FCFA', '2 501 FCFA'],
    [whole, 1234567, 'FCFA', '1 234 567'],
    [whole, '34', 'FCFA', '34'],
    [whole, 'inconnu', 'FCFA', 'inconnu'],
    [whole, undefined, 'FCFA', '—'],
    [text, '   ', 'FCFA', '—'],
    [text, '  M. Kaba  ', 'FCFA', 'M. Kaba'],
    [text, null, 'FCFA', '—'],
  ])('%o with %j', (field, value, currency, expected) => {
    expect(formatFieldValue(field, value, currency)).toBe(expected);
  });

  it('defaults to FCFA', () => {
    expect(formatFieldValue(amount, 1000)).toBe('1 000 FCFA');
  });
});

describe('numeric inputs', () => {
  it.each([
    ['', false, ''],
    [null, false, ''],
    [3500, true, '3500'],
    ['3500', true, '3500'],
    [3500, false, '3 500'],
    [-1234567.9, false, '-1 234 567'],
    ['12,7', false, '12'],
    ['-0,5', false, '-0'],
    [-0.9, true, '-0.9'],
    ['abc', false, 'abc'],
  ])('formatNumberInput(%j, focused %s) = %j', (value, focused, expected) => {
    expect(formatNumberInput(value, focused)).toBe(expected);
  });

  it.each([
    ['3 500', 3500],
    ['3\u00a0500\u202f000', 3500000],
    ['2,000', 2000],
    ['1.250.000', 1250000],
    ['12,5', undefined],
    ['1500,50', undefined],
    ['-40', -40],
    ['12 FCFA', 12],
    ['', undefined],
    ['-', undefined],
    ['abc', undefined],
    ['1-2', undefined],
  ])('parseNumberInput(%j) = %j', (text, expected) => {
    expect(parseNumberInput(text)).toBe(expected);
  });

  it.each([
    ['2,5', true],
    ['1500,50', true],
    ['12,', true],
    ['1,5000', true],
    ['2,000', false],
    ['2 000', false],
    ['-1.250.000', false],
    ['3500', false],
  ])('hasTypedFraction(%j) = %j', (text, expected) => {
    expect(hasTypedFraction(text)).toBe(expected);
  });

  it.each([
    [42, 42],
    ['1 234,5', 1234.5],
    ['1,2,3', undefined],
    ['', undefined],
    [true, undefined],
    [NaN, undefined],
  ])('readNumber(%j) = %j', (value, expected) => {
    expect(readNumber(value)).toBe(expected);
  });
});
