/// <reference lib="webworker" />
// Backup work away from the page's thread: reading every record, the key
// derivation, the encryption and the hundreds of megabytes of file text; on
// restore, reading and parsing the file and decrypting it.
import { summariseBackup, type BackupPayload } from './backup';
import { backupPieces, openBackupFile, type BackupWorkerRequest } from './backupWork';
import { restoreStoreData } from './store';
import { answerWithMeasures, failureOf, pieceFeed } from './workerChannel';

let nextPiece: (() => Promise<void>) | null = null;
let opened: BackupPayload | null = null;

function fail(error: unknown): void {
  nextPiece = null;
  answerWithMeasures(failureOf(error));
}

self.onmessage = async (event: MessageEvent<BackupWorkerRequest>) => {
  const request = event.data;
  try {
    if (request.type === 'exporter') {
      const pieces = backupPieces(request.passphrase, request.structure, new Date(request.exporteLe), (fait, total) =>
        self.postMessage({ type: 'progression', fait, total }),
      );
      nextPiece = pieceFeed(pieces, answerWithMeasures);
    } else if (request.type === 'suivant') {
      await nextPiece!();
    } else if (request.type === 'ouvrir') {
      opened = await openBackupFile(request.file, request.passphrase);
      answerWithMeasures({ type: 'apercu', summary: summariseBackup(opened) });
    } else {
      answerWithMeasures({ type: 'restauree', result: await restoreStoreData(opened!, request.user) });
    }
  } catch (error) {
    fail(error);
  }
};
