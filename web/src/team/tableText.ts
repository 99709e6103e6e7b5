import { regroupedPieces } from '../bridge/textPieces';
import { readRecords } from '../core/store';

/** Characters per piece of a module's text: each crosses between threads in one short message. */
export const TABLE_PIECE_CHARS = 256 * 1024;

/** One module's real records (practice records left out) as JSON text, in pieces. */
export async function moduleTablePieces(table: string): Promise<string[]> {
  const text = JSON.stringify((await readRecords(table)).filter((r) => r.est_formation !== true));
  return [...regroupedPieces([text], TABLE_PIECE_CHARS)];
}

type TableTextAnswer = { id: number; piece: string } | { id: number; done: true } | { id: number; error: string };

interface Waiting {
  pieces: string[];
  resolve(pieces: string[]): void;
  reject(error: Error): void;
}

// Reading ten thousand records and writing them out as megabytes of text holds a thread
// for hundreds of milliseconds: a worker does it, and hands the text over piece by piece,
// each piece its own message, so that the owner keeps typing.
let worker: Worker | null = null;
let workerBroken = typeof Worker === 'undefined';
let nextId = 0;
const waiting = new Map<number, Waiting>();

function giveUpWorker(): void {
  workerBroken = true;
  worker?.terminate();
  worker = null;
  for (const request of waiting.values()) request.reject(new Error('worker'));
  waiting.clear();
}

function received(answer: TableTextAnswer): void {
  const request = waiting.get(answer.id);
  if (!request) return;
  if ('piece' in answer) return void request.pieces.push(answer.piece);
  waiting.delete(answer.id);
  if ('done' in answer) request.resolve(request.pieces);
  else request.reject(new Error(answer.error));
}

function tableWorker(): Worker | null {
  if (worker || workerBroken) return worker;
  try {
    worker = new Worker(new URL('./tableText.worker.ts', import.meta.url), { type: 'module' });
  } catch {
    workerBroken = true;
    return null;
  }
  worker.onmessage = (event: MessageEvent<TableTextAnswer>) => received(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    giveUpWorker();
  };
  return worker;
}

/** The same pieces as `moduleTablePieces`, made in a worker where the page can start one. */
export async function moduleTablePiecesAway(table: string): Promise<string[]> {
  const away = tableWorker();
  if (!away) return moduleTablePieces(table);
  const id = nextId++;
  try {
    return await new Promise<string[]>((resolve, reject) => {
      waiting.set(id, { pieces: [], resolve, reject });
      away.postMessage({ id, table });
    });
  } catch {
    // A worker that cannot read the store must not stop the snapshot: this thread can.
    return moduleTablePieces(table);
  }
}
