import { describe, expect, it } from 'vitest';
import type { FieldSpec } from './catalogueTypes';
import { columnTotal, formatColumnTotal } from './listTotals';

const amount = (totalisation?: FieldSpec['totalisation']): FieldSpec => ({ cle: 'x', libelle: 'Montant', type: 'montant', ...(totalisation ? { totalisation } : {}) });
const bySign = (record: { sens?: unknown }) => (record.sens === '+' ? 1 : record.sens === '-' ? -1 : 0) as 1 | -1 | 0;

describe('columnTotal', () => {
  it.each([
    ['spaced, empty and unreadable values, to the hundredth', amount(), [{ x: '1 500' }, { x: '' }, { x: 'abc' }, { x: 0.1 }, { x: 0.2 }], '1 500 FCFA', { kind: 'somme', total: 1500.3 }],
    ['samples left out', amount(), [{ x: 100 }, { x: 900, est_exemple: true }], '100 FCFA', { kind: 'somme', total: 100 }],
    ['a rate never adds up', amount('aucun'), [{ x: 100 }], '', null],
    ['a text column is no total', { cle: 'x', libelle: 'Nom', type: 'texte' } as FieldSpec, [{ x: 100 }], '', null],
    [
      'directed amounts give entries, exits and balance',
      amount(bySign),
      [{ x: 500, sens: '+' }, { x: 200, sens: '-' }, { x: 50, sens: '?' }],
      'Entrées : 500 FCFA\nSorties : 200 FCFA\nSolde : 300 FCFA',
      { kind: 'sens', entrees: 500, sorties: 200, solde: 300 },
    ],
  ])('%s', (_name, field, records, text, total) => {
    expect(columnTotal(field, records)).toEqual(total);
    expect(formatColumnTotal(columnTotal(field, records), 'FCFA')).toBe(text);
  });
});
