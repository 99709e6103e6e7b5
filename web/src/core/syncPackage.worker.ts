/// <reference lib="webworker" />
// Exchange packages away from the page's thread: reading every record and
// writing the file text on export; reading, parsing and merging the file on import.
import { importSyncPackage } from './syncPackage';
import { preparePackage, type PackageWorkerRequest } from './syncPackageWork';
import { phase, phaseSync } from './phases';
import { answerWithMeasures, failureOf, fileBytes, pieceFeed } from './workerChannel';

let nextPiece: (() => Promise<void>) | null = null;

self.onmessage = async (event: MessageEvent<PackageWorkerRequest>) => {
  const request = event.data;
  try {
    if (request.type === 'exporter') {
      const prepared = await preparePackage(new Date(request.genereLe));
      nextPiece = pieceFeed(prepared.pieces, answerWithMeasures);
      answerWithMeasures({ type: 'pret', tombstones: prepared.tombstones });
    } else if (request.type === 'suivant') {
      await nextPiece!();
    } else {
      const bytes = await phase('read file', () => fileBytes(request.file));
      const text = phaseSync('decode', () => new TextDecoder().decode(bytes));
      answerWithMeasures({ type: 'importe', result: await importSyncPackage(text, request.user) });
    }
  } catch (error) {
    nextPiece = null;
    answerWithMeasures(failureOf(error));
  }
};
