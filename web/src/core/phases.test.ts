import { afterEach, describe, expect, it, vi } from 'vitest';
import { addMeasures, measuredPieces, phase, phaseEnded, takeMeasures } from './phases';

/** Collects the measures laid on the timeline while `work` runs, as a measuring tool does. */
async function observed(work: () => Promise<unknown>): Promise<PerformanceEntry[]> {
  const seen: PerformanceEntry[] = [];
  const observer = new PerformanceObserver((list) => seen.push(...list.getEntries()));
  observer.observe({ type: 'measure' });
  await work().catch(() => undefined);
  seen.push(...observer.takeRecords());
  observer.disconnect();
  return seen;
}

afterEach(() => {
  vi.unstubAllGlobals();
  performance.clearMeasures();
});

describe('phases', () => {
  it('shows each measure to observers and leaves none on the timeline, failed work included', async () => {
    const seen = await observed(async () => {
      for (let i = 0; i < 50; i++) await phase('lecture', () => i);
      phaseEnded('échange', performance.now());
      await phase('écriture', () => Promise.reject(new Error('disque')));
    });
    expect(seen.map((e) => e.name)).toEqual([...Array(50).fill('lecture'), 'échange', 'écriture']);
    expect(performance.getEntriesByType('measure')).toHaveLength(0);
    expect(takeMeasures().mesures).toEqual([]);
  });

  it("holds a worker's measures until they are taken, and they land again with their wall-clock start and duration", async () => {
    vi.stubGlobal('WorkerGlobalScope', class {});
    await expect(phase('lecture', () => Promise.reject(new Error('disque')))).rejects.toThrow('disque');
    const taken = takeMeasures();
    expect(taken.mesures.map((m) => m.name)).toEqual(['lecture']);
    expect(takeMeasures().mesures).toEqual([]);
    vi.unstubAllGlobals();

    const [laid] = await observed(async () => addMeasures(taken.mesures));
    expect(laid!.name).toBe('lecture');
    expect(performance.timeOrigin + laid!.startTime).toBeCloseTo(taken.mesures[0]!.startEpoch, 3);
    expect(laid!.duration).toBeCloseTo(taken.mesures[0]!.duration, 3);
    expect(performance.getEntriesByType('measure')).toHaveLength(0);
  });

  it('hands every piece on in order and measures each wait, the last one included', async () => {
    async function* pieces() {
      yield 'a';
      yield 'b';
    }
    const seen: string[] = [];
    const measures = await observed(async () => {
      for await (const piece of measuredPieces('attente', pieces())) seen.push(piece);
    });
    expect(seen).toEqual(['a', 'b']);
    expect(measures.filter((e) => e.name === 'attente')).toHaveLength(3);
  });
});
