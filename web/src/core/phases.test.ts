import { afterEach, describe, expect, it } from 'vitest';
import { addMeasures, measuredPieces, phase, takeMeasures } from './phases';

afterEach(() => performance.clearMeasures());

describe('phases', () => {
  it('measures failed work too, and a taken measure lands again with its wall-clock start and duration', async () => {
    await expect(phase('lecture', () => Promise.reject(new Error('disque')))).rejects.toThrow('disque');
    const taken = takeMeasures();
    expect(performance.getEntriesByType('measure')).toHaveLength(0);
    expect(taken.mesures.map((m) => m.name)).toEqual(['lecture']);

    addMeasures(taken.mesures);
    const [laid] = performance.getEntriesByType('measure');
    expect(laid!.name).toBe('lecture');
    expect(performance.timeOrigin + laid!.startTime).toBeCloseTo(taken.mesures[0]!.startEpoch, 3);
    expect(laid!.duration).toBeCloseTo(taken.mesures[0]!.duration, 3);
  });

  it('hands every piece on in order and measures each wait, the last one included', async () => {
    async function* pieces() {
      yield 'a';
      yield 'b';
    }
    const seen: string[] = [];
    for await (const piece of measuredPieces('attente', pieces())) seen.push(piece);
    expect(seen).toEqual(['a', 'b']);
    expect(performance.getEntriesByName('attente')).toHaveLength(3);
  });
});
