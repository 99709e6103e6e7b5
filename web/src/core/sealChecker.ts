import { brokenSealPositions, sealedText, type SealBatch, type SealedText } from './sealCheck';

type Sealed = SealedText & { hash_courant: string };

export interface SealChecker {
  /** The entries of the batch whose seal does not hold. */
  check<T extends Sealed>(entries: readonly T[]): Promise<T[]>;
  close(): void;
}

function startWorker(): Worker | undefined {
  if (typeof Worker === 'undefined') return undefined;
  try {
    return new Worker(new URL('./sealCheck.worker.ts', import.meta.url), { type: 'module' });
  } catch {
    return undefined;
  }
}

/**
 * Checks batches of seals on a worker, in the order given, while the caller
 * reads the next batch: reading and hashing then share the machine's cores.
 * A page that cannot start the worker, or whose worker fails, checks on its
 * own thread.
 */
export function startSealChecker(): SealChecker {
  let worker = startWorker();
  const waiting: { batch: SealBatch; resolve(positions: number[]): void }[] = [];
  const checkHere = () => {
    worker?.terminate();
    worker = undefined;
    for (const { batch, resolve } of waiting.splice(0)) resolve(brokenSealPositions(batch));
  };
  if (worker) {
    worker.onmessage = (event: MessageEvent<number[]>) => waiting.shift()?.resolve(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      checkHere();
    };
  }
  return {
    async check(entries) {
      const batch: SealBatch = { texts: entries.map(sealedText), seals: entries.map((entry) => entry.hash_courant) };
      const positions = worker
        ? await new Promise<number[]>((resolve) => {
            waiting.push({ batch, resolve });
            worker!.postMessage(batch);
          })
        : brokenSealPositions(batch);
      return positions.map((position) => entries[position]!);
    },
    close() {
      worker?.terminate();
      worker = undefined;
    },
  };
}
