// Named phases of long operations (backups, packages) as performance measures,
// so that a measuring tool observing the page's timeline sees where the time goes.
// Each measure is taken off the timeline as soon as it is laid: observers have it
// already, and a page that stays open for weeks keeps no growing list of entries.
// A worker holds its measures until it posts them to the page, which lays them on
// its own timeline.

/** A measure as it crosses from a worker: its start on the wall clock, in milliseconds. */
export interface PhaseMeasure {
  name: string;
  startEpoch: number;
  duration: number;
}

export type MeasuresAnswer = { type: 'mesures'; mesures: PhaseMeasure[] };

// Measures a worker took and has not posted yet.
const held: PhaseMeasure[] = [];

function inWorker(): boolean {
  return typeof (globalThis as { WorkerGlobalScope?: unknown }).WorkerGlobalScope === 'function';
}

function measure(name: string, start: number, end: number): void {
  // A context without the timeline API (an old test environment) simply keeps no measure.
  if (!performance.measure) return;
  performance.measure(name, { start, end });
  performance.clearMeasures(name);
  if (inWorker()) held.push({ name, startEpoch: performance.timeOrigin + start, duration: end - start });
}

/** Leaves a measure named `name` from `start` until now, for work timed by hand. */
export function phaseEnded(name: string, start: number): void {
  measure(name, start, performance.now());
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

/** The measures a worker took since the last call, ready to post, then forgotten there. */
export function takeMeasures(): MeasuresAnswer {
  return { type: 'mesures', mesures: held.splice(0) };
}

/** Lays a worker's measures on this context's timeline (for its observers). */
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
