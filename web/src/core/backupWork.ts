import {
  BackupError,
  backupPayloadBytes,
  BYTES_PER_PIECE,
  decryptBackup,
  envelopePieces,
  pauseForPage,
  sealBackup,
  summariseBackup,
  type BackupPayload,
  type BackupSummary,
} from './backup';
import { MODULE_TABLES } from './catalogue';
import { JOURNAL_STORE, markStoresChanged, META_STORE, SETTINGS_STORE } from './db';
import { readEnvelope } from './envelopeReader';
import { phase, phaseSync } from './phases';
import { restoreStoreData, type RestoreResult } from './store';
import { ask, fileBytes, startWorker, type PieceAnswer, type StepProgress } from './workerChannel';

export type BackupWorkerRequest =
  | { type: 'exporter'; passphrase: string; structure: object; exporteLe: string }
  | { type: 'suivant' }
  | { type: 'ouvrir'; file: Blob; passphrase: string }
  | { type: 'restaurer'; user: string };

type BackupWorkerAnswer =
  | PieceAnswer
  | { type: 'apercu'; summary: BackupSummary }
  | { type: 'restauree'; result: RestoreResult };

/** Pieces of the file text written, out of all of them, once the data is sealed. */
export type PieceProgress = StepProgress;

const CRASHED = 'Le chiffrement s’est interrompu.';

/** The backup file of every record as pieces of its bytes. */
export async function* backupPieces(
  passphrase: string,
  structure: object,
  now: Date,
  onProgress: PieceProgress = () => undefined,
): AsyncGenerator<Uint8Array<ArrayBuffer>> {
  const sealed = await sealBackup(backupPayloadBytes(structure, now), passphrase);
  const total = Math.ceil(sealed.donnees.length / BYTES_PER_PIECE) + 2;
  let done = 0;
  for (const piece of envelopePieces(sealed)) {
    yield piece;
    onProgress(++done, total);
  }
}

/** Reads a chosen backup file and opens it; a BackupError for anything but a good backup. */
export async function openBackupFile(file: Blob, passphrase: string): Promise<BackupPayload> {
  let envelope: unknown;
  try {
    const bytes = await phase('read file', () => fileBytes(file));
    envelope = phaseSync('read envelope', () => readEnvelope(bytes));
  } catch {
    throw new BackupError('Ce fichier n’est pas une sauvegarde chiffrée.');
  }
  return decryptBackup(envelope, passphrase);
}

function startBackupWorker(): Worker | null {
  return startWorker(() => new Worker(new URL('./backup.worker.ts', import.meta.url), { type: 'module' }));
}

/**
 * The backup file's pieces, made in a worker one at a time as the
 * caller asks for them, so that at most one piece waits in memory. Where no
 * worker can start, the same work runs here with pauses between pieces.
 */
export async function* exportBackupPieces(
  passphrase: string,
  structure: object,
  onProgress: PieceProgress = () => undefined,
  now = new Date(),
): AsyncGenerator<Uint8Array<ArrayBuffer>> {
  const worker = startBackupWorker();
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
      const answer = await ask<BackupWorkerAnswer>(worker, { type: 'suivant' }, CRASHED, onProgress);
      if (answer.type === 'erreur') throw new BackupError(answer.message);
      if (answer.type !== 'morceau') return;
      yield answer.octets;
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
  const worker = startBackupWorker();
  if (!worker) {
    const payload = await openBackupFile(file, passphrase);
    return { summary: summariseBackup(payload), restore: (user) => restoreStoreData(payload, user), close: () => undefined };
  }
  const answer = await ask<BackupWorkerAnswer>(worker, { type: 'ouvrir', file, passphrase }, CRASHED);
  if (answer.type !== 'apercu') {
    worker.terminate();
    throw new BackupError(answer.type === 'erreur' ? answer.message : 'Sauvegarde invalide : contenu inattendu.');
  }
  return {
    summary: answer.summary,
    async restore(user) {
      const done = await ask<BackupWorkerAnswer>(worker, { type: 'restaurer', user }, CRASHED);
      // The worker wrote through its own connection: what this page derived from those stores is stale.
      markStoresChanged([...MODULE_TABLES, SETTINGS_STORE, JOURNAL_STORE, META_STORE]);
      if (done.type !== 'restauree') throw new BackupError(done.type === 'erreur' ? done.message : 'Restauration interrompue.');
      return done.result;
    },
    close: () => worker.terminate(),
  };
}
