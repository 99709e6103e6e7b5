import { bytesToBase64 } from '../bridge';
import { pauseForPage } from './backup';
import { MODULE_TABLES } from './catalogue';
import { JOURNAL_STORE, markStoresChanged, META_STORE } from './db';
import { buildSyncPackage, importSyncPackage, type ImportResult } from './syncPackage';
import { ask, startWorker } from './workerChannel';

export type PackageWorkerRequest =
  | { type: 'exporter'; genereLe: string }
  | { type: 'suivant' }
  | { type: 'importer'; file: Blob; user: string };

type PackageWorkerAnswer =
  | { type: 'pret'; tombstones: number }
  | { type: 'morceau'; base64: string }
  | { type: 'fin' }
  | { type: 'importe'; result: ImportResult | null };

/** A package ready to be saved: its deletion markers counted, its file as Base64 pieces. */
export interface PackageExport {
  tombstones: number;
  pieces: AsyncGenerator<string>;
}

const CRASHED = 'Le traitement du paquet s’est interrompu.';
// Characters of file text per piece: about 3 MB of Base64 for an ASCII text.
const TEXT_SLICE = 1 << 21;

/** Where a slice may end without splitting a surrogate pair. */
function sliceEnd(text: string, end: number): number {
  if (end >= text.length) return text.length;
  const code = text.charCodeAt(end - 1);
  return code >= 0xd800 && code <= 0xdbff ? end - 1 : end;
}

const NOT_ASCII = /[^\x00-\x7f]/;

/**
 * The text's UTF-8 bytes as Base64 pieces, each decoding on its own. Most of
 * a package is ASCII, which goes straight to Base64 without a byte copy.
 */
export function* utf8Base64Pieces(text: string, slice = TEXT_SLICE): Generator<string> {
  const encoder = new TextEncoder();
  for (let start = 0; start < text.length; ) {
    const end = sliceEnd(text, start + slice);
    const part = text.slice(start, end);
    yield NOT_ASCII.test(part) ? bytesToBase64(encoder.encode(part)) : btoa(part);
    start = end;
  }
}

/** Reads the store and makes the package file, here. */
export async function preparePackage(now: Date): Promise<PackageExport> {
  const pack = await buildSyncPackage(now);
  const text = JSON.stringify(pack, null, 2);
  async function* pieces() {
    yield* utf8Base64Pieces(text);
  }
  return { tombstones: pack.tombstones.length, pieces: pieces() };
}

function startPackageWorker(): Worker | null {
  return startWorker(() => new Worker(new URL('./syncPackage.worker.ts', import.meta.url), { type: 'module' }));
}

async function* workerPieces(worker: Worker): AsyncGenerator<string> {
  try {
    for (;;) {
      const answer = await ask<PackageWorkerAnswer>(worker, { type: 'suivant' }, CRASHED);
      if (answer.type === 'erreur') throw new Error(answer.message);
      if (answer.type !== 'morceau') return;
      yield answer.base64;
    }
  } finally {
    worker.terminate();
  }
}

async function* withPauses(pieces: AsyncGenerator<string>): AsyncGenerator<string> {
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
