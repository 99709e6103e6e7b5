/// <reference lib="webworker" />
// Backup work away from the page's thread: reading every record, the key
// derivation, the encryption and the hundreds of megabytes of file text; on
// restore, reading and parsing the file and decrypting it.
import { backupPieces, openBackupFile, type BackupWorkerRequest } from './backupWork';

let pieces: AsyncGenerator<string> | null = null;

function fail(error: unknown): void {
  pieces = null;
  self.postMessage({ type: 'erreur', message: error instanceof Error ? error.message : String(error) });
}

self.onmessage = async (event: MessageEvent<BackupWorkerRequest>) => {
  const request = event.data;
  try {
    if (request.type === 'exporter') {
      pieces = backupPieces(request.passphrase, request.structure, new Date(request.exporteLe), (fait, total) =>
        self.postMessage({ type: 'progression', fait, total }),
      );
    } else if (request.type === 'suivant') {
      const next = await pieces!.next();
      self.postMessage(next.done ? { type: 'fin' } : { type: 'morceau', base64: next.value });
    } else {
      self.postMessage({ type: 'contenu', payload: await openBackupFile(request.file, request.passphrase) });
    }
  } catch (error) {
    fail(error);
  }
};
