import { pauseForPage } from './backup';
import { MODULE_TABLES } from './catalogue';
import { JOURNAL_STORE, markStoresChanged, META_STORE } from './db';
import { buildSyncPackage, importSyncPackage, type ImportResult } from './syncPackage';
import { phaseSync } from './phases';
import { ask, startWorker, type PieceAnswer } from './workerChannel';

export type PackageWorkerRequest =
  | { type: 'exporter'; genereLe: string }
  | { type: 'suivant' }
  | { type: 'importer'; file: Blob; user: string };

type PackageWorkerAnswer =
  | { type: 'pret'; tombstones: number }
  | PieceAnswer
  | { type: 'importe'; result: ImportResult | null };

/** A package ready to be saved: its deletion markers counted, its file as pieces of UTF-8 bytes. */
export interface PackageExport {
  tombstones: number;
  pieces: AsyncGenerator<Uint8Array<ArrayBuffer>>;
}

const CRASHED = 'Le traitement du paquet s’est interrompu.';
// Characters of file text per piece: about 2 MB for an ASCII text.
const TEXT_SLICE = 1 << 21;

/** Where a slice may end without splitting a surrogate pair. */
function sliceEnd(text: string, end: number): number {
  if (end >= text.length) return text.length;
  const code = text.charCodeAt(end - 1);
  return code >= 0xd800 && code <= 0xdbff ? end - 1 : end;
}

/** The text's UTF-8 bytes in pieces, none splitting a character. */
export function* utf8Pieces(text: string, slice = TEXT_SLICE): Generator<Uint8Array<ArrayBuffer>> {
  const encoder = new TextEncoder();
  for (let start = 0; start < text.length; ) {
    const end = sliceEnd(text, start + slice);
    yield phaseSync('encode', () => encoder.encode(text.slice(start, end)));
    start = end;
  }
}

/** Reads the store and makes the package file, here. */
export async function preparePackage(now: Date): Promise<PackageExport> {
  const pack = await buildSyncPackage(now);
  const text = phaseSync('serialise', () => JSON.stringify(pack, null, 2));
  async function* pieces() {
    yield* utf8Pieces(text);
  }
  return { tombstones: pack.tombstones.length, pieces: pieces() };
}

function startPackageWorker(): Worker | null {
  return startWorker(() => new Worker(new URL('./syncPackage.worker.ts', import.meta.url), { type: 'module' }));
}

async function* workerPieces(worker: Worker): AsyncGenerator<Uint8Array<ArrayBuffer>> {
  try {
    for (;;) {
      const answer = await ask<PackageWorkerAnswer>(worker, { type: 'suivant' }, CRASHED);
      if (answer.type === 'erreur') throw new Error(answer.message);
      if (answer.type !== 'morceau') return;
      yield answer.octets;
    }
  } finally {
    worker.terminate();
  }
}

async function* withPauses<T>(pieces: AsyncGenerator<T>): AsyncGenerator<T> {
  for await (const piece of pieces) {
    yield piece;
    await pauseForPage();
  }
}

/**
 * The exchange file of every record, made in a worker one piece at a time as
 * the caller asks for them: the page never holds the records nor the whole
 * text. Where no worker can start, the same work runs here.
 */
export async function exportPackage(now = new Date()): Promise<PackageExport> {
  const worker = startPackageWorker();
  if (!worker) {
    const prepared = await preparePackage(now);
    return { tombstones: prepared.tombstones, pieces: withPauses(prepared.pieces) };
  }
  const answer = await ask<PackageWorkerAnswer>(worker, { type: 'exporter', genereLe: now.toISOString() }, CRASHED);
  if (answer.type !== 'pret') {
    worker.terminate();
    throw new Error(answer.type === 'erreur' ? answer.message : CRASHED);
  }
  return { tombstones: answer.tombstones, pieces: workerPieces(worker) };
}

/**
 * Reads, parses and merges a chosen package in a worker; only the counts and
 * the conflicts come back to the page. Null when the file is not a package.
 */
export async function importPackageFile(file: Blob, user: string): Promise<ImportResult | null> {
  const worker = startPackageWorker();
  if (!worker) return importSyncPackage(await file.text(), user);
  try {
    const answer = await ask<PackageWorkerAnswer>(worker, { type: 'importer', file, user }, CRASHED);
    if (answer.type === 'erreur') throw new Error(answer.message);
    if (answer.type !== 'importe') throw new Error(CRASHED);
    return answer.result;
  } finally {
    worker.terminate();
    // The worker wrote through its own connection: what this page derived from those stores is stale.
    markStoresChanged([...MODULE_TABLES, META_STORE, JOURNAL_STORE]);
  }
}
