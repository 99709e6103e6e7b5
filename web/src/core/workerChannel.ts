// One request at a time to a module worker that answers with typed messages,
// progress and measure messages in between.

import { addMeasures, takeMeasures, type MeasuresAnswer } from './phases';

/** An answer a worker posts; `progression` ones only report progress. */
export type WorkerAnswer = { type: string };

export type WorkerFailure = { type: 'erreur'; message: string };

/** Steps done out of all of them. */
export type StepProgress = (done: number, total: number) => void;

/** The worker `create` starts, or null where none can start: the caller then works on the page. */
export function startWorker(create: () => Worker): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return create();
  } catch {
    return null;
  }
}

/**
 * Sends one request and resolves with the first answer that is not progress;
 * a worker that fails outside its own error handling answers `crashMessage`.
 */
export function ask<A extends WorkerAnswer>(
  worker: Worker,
  request: unknown,
  crashMessage: string,
  onProgress: StepProgress = () => undefined,
): Promise<A | WorkerFailure> {
  return new Promise((resolve) => {
    worker.onmessage = (event: MessageEvent<A | { type: 'progression'; fait: number; total: number } | MeasuresAnswer>) => {
      const answer = event.data;
      if (answer.type === 'mesures') {
        addMeasures((answer as MeasuresAnswer).mesures);
      } else if (answer.type === 'progression') {
        const step = answer as { fait: number; total: number };
        onProgress(step.fait, step.total);
      } else {
        resolve(answer as A);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      resolve({ type: 'erreur', message: crashMessage });
    };
    worker.postMessage(request);
  });
}

/**
 * Bytes of a chosen file read at a time. In this web view a worker's read of a
 * slice costs more per byte the larger the slice: with 8 MB slices a 600 MB
 * backup took four to six times as long as a 214 MB one (12–19 s), with 1 MB
 * slices 2.8 times, as much as it is larger (11 s).
 */
export const FILE_SLICE = 1024 * 1024;

/**
 * A chosen file's bytes, read slice by slice into one array. In this web view
 * a worker's read of a whole file of a few hundred megabytes took more than
 * twice as long, and held the page's thread for over a second at its end.
 */
export async function fileBytes(file: Blob): Promise<Uint8Array<ArrayBuffer>> {
  const bytes = new Uint8Array(file.size);
  for (let at = 0; at < file.size; at += FILE_SLICE) {
    bytes.set(new Uint8Array(await file.slice(at, at + FILE_SLICE).arrayBuffer()), at);
  }
  return bytes;
}

/** The message of anything a worker caught, to post back to the page. */
export function failureOf(error: unknown): WorkerFailure {
  return { type: 'erreur', message: error instanceof Error ? error.message : String(error) };
}

/** A piece of file bytes, or the end of them. */
export type PieceAnswer = { type: 'morceau'; octets: Uint8Array<ArrayBuffer> } | { type: 'fin' };

/**
 * Answers each request for the next piece of a generator, and makes the piece
 * after it straight away, while the page hands this one on. A piece's buffer
 * moves to the page rather than being copied.
 */
export function pieceFeed(
  pieces: AsyncGenerator<Uint8Array<ArrayBuffer>>,
  post: (answer: PieceAnswer, transfer: Transferable[]) => void,
): () => Promise<void> {
  let ahead: Promise<IteratorResult<Uint8Array<ArrayBuffer>>> | null = null;
  return async () => {
    const next = await (ahead ?? pieces.next());
    if (next.done) post({ type: 'fin' }, []);
    else post({ type: 'morceau', octets: next.value }, [next.value.buffer]);
    ahead = next.done ? null : pieces.next();
  };
}

/** A worker's way to answer: the measures of its work so far go first, for the page's timeline. */
export function answerWithMeasures(message: unknown, transfer: Transferable[] = []): void {
  self.postMessage(takeMeasures());
  self.postMessage(message, { transfer });
}
