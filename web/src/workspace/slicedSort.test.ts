import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { moduleById } from '../core';
import { keptList, sortAhead, sortedRows } from './keptList';
import { recordsForMode } from './listing';
import { sortInSlices } from './slicedSort';

const immediately = () => Promise.resolve();

describe('sort in slices', () => {
  it('gives what a stable sort gives, equal items in their given order', async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.array(fc.tuple(fc.integer({ min: 0, max: 5 }), fc.nat()), { maxLength: 60 }),
        fc.integer({ min: 1, max: 9 }),
        async (items, runLength) => {
          const byFirst = (a: [number, number], b: [number, number]) => a[0] - b[0];
          expect(await sortInSlices(items, byFirst, immediately, runLength)).toEqual([...items].sort(byFirst));
        },
      ),
    );
  });

  it('makes a list sort ahead that showing the list then takes as it is', async () => {
    const consultations = moduleById('module1')!;
    const records = recordsForMode(
      ['Zoé', 'élodie', 'Élodie', 'adèle', 'Paul', 'élodie'].map((patient_nom, i) => ({ id: `r${i}`, patient_nom })),
      false,
    );
    const by = { triColonne: 'patient_nom', triSens: 'desc' as const };
    const ahead = keptList(records);
    await sortAhead(consultations, ahead, by, immediately);
    expect(ahead.sorts.size).toBe(1);
    expect(sortedRows(consultations, ahead, by)).toEqual(sortedRows(consultations, keptList(records), by));
  });
});
