// Named phases of long operations (backups, packages) as performance measures,
// so that a measuring tool reading the page's timeline sees where the time goes.
// A worker's measures are posted to the page and laid on the page's timeline.

/** A measure as it crosses from a worker: its start on the wall clock, in milliseconds. */
export interface PhaseMeasure {
  name: string;
  startEpoch: number;
  duration: number;
}

export type MeasuresAnswer = { type: 'mesures'; mesures: PhaseMeasure[] };

function measure(name: string, start: number, end: number): void {
  // A context without the timeline API (an old test environment) simply keeps no measure.
  performance.measure?.(name, { start, end });
}

/** Runs `work` and leaves a measure named `name` over it, whether it succeeds or not. */
export async function phase<T>(name: string, work: () => Promise<T> | T): Promise<T> {
  const start = performance.now();
  try {
    return await work();
  } finally {
    measure(name, start, performance.now());
  }
}

/** The same for synchronous work. */
export function phaseSync<T>(name: string, work: () => T): T {
  const start = performance.now();
  try {
    return work();
  } finally {
    measure(name, start, performance.now());
  }
}

/** The measures taken here since the last call, ready to post, then forgotten here. */
export function takeMeasures(): MeasuresAnswer {
  const entries = performance.getEntriesByType?.('measure') ?? [];
  performance.clearMeasures?.();
  return {
    type: 'mesures',
    mesures: entries.map((e) => ({ name: e.name, startEpoch: performance.timeOrigin + e.startTime, duration: e.duration })),
  };
}

/** Lays a worker's measures on this context's timeline. */
export function addMeasures(mesures: readonly PhaseMeasure[]): void {
  for (const m of mesures) {
    const start = m.startEpoch - performance.timeOrigin;
    measure(m.name, start, start + m.duration);
  }
}

/** The same pieces, with a measure named `name` over each wait for the next one. */
export async function* measuredPieces<T>(name: string, pieces: AsyncIterable<T>): AsyncGenerator<T> {
  const iterator = pieces[Symbol.asyncIterator]();
  for (;;) {
    const next = await phase(name, () => iterator.next());
    if (next.done) return;
    yield next.value;
  }
}
