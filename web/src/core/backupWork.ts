import {
  BackupError,
  buildBackupPayload,
  BYTES_PER_PIECE,
  decryptBackup,
  envelopeTextPieces,
  pauseForPage,
  sealBackup,
  type BackupPayload,
} from './backup';

export type BackupWorkerRequest =
  | { type: 'exporter'; passphrase: string; structure: object; exporteLe: string }
  | { type: 'suivant' }
  | { type: 'ouvrir'; file: Blob; passphrase: string };

type BackupWorkerAnswer =
  | { type: 'progression'; fait: number; total: number }
  | { type: 'morceau'; base64: string }
  | { type: 'fin' }
  | { type: 'contenu'; payload: BackupPayload }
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

/** Opens a chosen backup file in a worker (or here, where none can start). */
export async function openBackupFileAside(file: Blob, passphrase: string): Promise<BackupPayload> {
  const worker = startWorker();
  if (!worker) return openBackupFile(file, passphrase);
  try {
    const answer = await ask(worker, { type: 'ouvrir', file, passphrase }, () => undefined);
    if (answer.type === 'erreur') throw new BackupError(answer.message);
    if (answer.type !== 'contenu') throw new BackupError('Sauvegarde invalide : contenu inattendu.');
    return answer.payload;
  } finally {
    worker.terminate();
  }
}
