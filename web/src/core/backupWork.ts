import {
  BackupError,
  buildBackupPayload,
  BYTES_PER_PIECE,
  decryptBackup,
  envelopeTextPieces,
  pauseForPage,
  sealBackup,
  summariseBackup,
  type BackupPayload,
  type BackupSummary,
} from './backup';
import { restoreStoreData, type RestoreResult } from './store';

export type BackupWorkerRequest =
  | { type: 'exporter'; passphrase: string; structure: object; exporteLe: string }
  | { type: 'suivant' }
  | { type: 'ouvrir'; file: Blob; passphrase: string }
  | { type: 'restaurer'; user: string };

type BackupWorkerAnswer =
  | { type: 'progression'; fait: number; total: number }
  | { type: 'morceau'; base64: string }
  | { type: 'fin' }
  | { type: 'apercu'; summary: BackupSummary }
  | { type: 'restauree'; result: RestoreResult }
  | { type: 'erreur'; message: string };

/** Pieces of the file text written, out of all of them, once the data is sealed. */
export type PieceProgress = (done: number, total: number) => void;

/**
 * The backup file of every record as Base64 pieces, each decoding on its own.
 * The file text is ASCII (digits and JSON punctuation), so each piece goes
 * straight to Base64 without a byte copy.
 */
export async function* backupPieces(
  passphrase: string,
  structure: object,
  now: Date,
  onProgress: PieceProgress = () => undefined,
): AsyncGenerator<string> {
  const sealed = await sealBackup(await buildBackupPayload(structure, now), passphrase);
  const texts = envelopeTextPieces(sealed);
  const total = Math.ceil(sealed.donnees.length / BYTES_PER_PIECE) + 2;
  let done = 0;
  for (const text of texts) {
    yield btoa(text);
    onProgress(++done, total);
  }
}

/** Reads a chosen backup file and opens it; a BackupError for anything but a good backup. */
export async function openBackupFile(file: Blob, passphrase: string): Promise<BackupPayload> {
  let envelope: unknown;
  try {
    envelope = JSON.parse(await file.text());
  } catch {
    throw new BackupError('Ce fichier n’est pas une sauvegarde chiffrée.');
  }
  return decryptBackup(envelope, passphrase);
}

function startWorker(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./backup.worker.ts', import.meta.url), { type: 'module' });
  } catch {
    return null;
  }
}

/** Sends one request and waits for the first answer that is not progress. */
function ask(worker: Worker, request: BackupWorkerRequest, onProgress: PieceProgress): Promise<BackupWorkerAnswer> {
  return new Promise((resolve) => {
    worker.onmessage = (event: MessageEvent<BackupWorkerAnswer>) => {
      if (event.data.type === 'progression') onProgress(event.data.fait, event.data.total);
      else resolve(event.data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      resolve({ type: 'erreur', message: 'Le chiffrement s’est interrompu.' });
    };
    worker.postMessage(request);
  });
}

/**
 * The backup file's Base64 pieces, made in a worker one at a time as the
 * caller asks for them, so that at most one piece waits in memory. Where no
 * worker can start, the same work runs here with pauses between pieces.
 */
export async function* exportBackupPieces(
  passphrase: string,
  structure: object,
  onProgress: PieceProgress = () => undefined,
  now = new Date(),
): AsyncGenerator<string> {
  const worker = startWorker();
  if (!worker) {
    for await (const piece of backupPieces(passphrase, structure, now, onProgress)) {
      yield piece;
      await pauseForPage();
    }
    return;
  }
  try {
    worker.postMessage({ type: 'exporter', passphrase, structure, exporteLe: now.toISOString() });
    for (;;) {
      const answer = await ask(worker, { type: 'suivant' }, onProgress);
      if (answer.type === 'erreur') throw new BackupError(answer.message);
      if (answer.type !== 'morceau') return;
      yield answer.base64;
    }
  } finally {
    worker.terminate();
  }
}

/** A decrypted backup held aside until the user confirms that it replaces the device's data. */
export interface OpenedBackup {
  summary: BackupSummary;
  restore(user: string): Promise<RestoreResult>;
  close(): void;
}

/**
 * Opens a chosen backup file in a worker, which keeps the records and, once
 * confirmed, stores them itself: tens of thousands of records never cross
 * into the page. Where no worker can start, the same work runs here.
 */
export async function openBackupAside(file: Blob, passphrase: string): Promise<OpenedBackup> {
  const worker = startWorker();
  if (!worker) {
    const payload = await openBackupFile(file, passphrase);
    return { summary: summariseBackup(payload), restore: (user) => restoreStoreData(payload, user), close: () => undefined };
  }
  const answer = await ask(worker, { type: 'ouvrir', file, passphrase }, () => undefined);
  if (answer.type !== 'apercu') {
    worker.terminate();
    throw new BackupError(answer.type === 'erreur' ? answer.message : 'Sauvegarde invalide : contenu inattendu.');
  }
  return {
    summary: answer.summary,
    async restore(user) {
      const done = await ask(worker, { type: 'restaurer', user }, () => undefined);
      if (done.type !== 'restauree') throw new BackupError(done.type === 'erreur' ? done.message : 'Restauration interrompue.');
      return done.result;
    },
    close: () => worker.terminate(),
  };
}
