import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { applyDelta } from './replay';

const SOINS = 'consultations_soins';
const byId = (list: Array<Record<string, unknown>>) => [...list].sort((a, b) => String(a.id).localeCompare(String(b.id)));

describe('changes laid over a copy', () => {
  it('give the server table, however many records change', () => {
    const id = fc.integer({ min: 0, max: 80 }).map((n) => `r${n}`);
    fc.assert(
      fc.property(fc.uniqueArray(id), fc.uniqueArray(id, { maxLength: 60 }), fc.uniqueArray(id), (held, changedIds, goneIds) => {
        const gone = goneIds.filter((g) => !changedIds.includes(g));
        const copy = { [SOINS]: held.map((i) => ({ id: i, v: 0 })) };
        const changed = changedIds.map((i) => ({ id: i, v: 1 }));
        // The server's table: the held records, changed ones replaced or added, gone ones left out.
        const server = [...new Set([...held, ...changedIds])]
          .filter((i) => !gone.includes(i))
          .map((i) => ({ id: i, v: changedIds.includes(i) ? 1 : 0 }));
        const result = applyDelta(copy, { [SOINS]: changed }, gone.map((i) => ({ table: SOINS, id: i })));
        expect(byId(result[SOINS]!)).toEqual(byId(server));
        expect(new Set(result[SOINS]!.map((r) => r.id)).size).toBe(result[SOINS]!.length);
      }),
      { seed: 2812, numRuns: 300 },
    );
  });
});
