import { saveBytesInPieces } from '../../bridge';
import {
  exportMessage,
  exportPackage,
  importMessage,
  importPackageFile,
  INVALID_PACKAGE_MESSAGE,
  measuredPieces,
  phase,
  resolvePackageConflict,
  syncPackageFileName,
  type SyncConflict,
} from '../../core';
import { announcePackageMessage } from './packageMessages';

export async function exportSyncPackage(): Promise<string> {
  try {
    const now = new Date();
    const pack = await exportPackage(now);
    const saved = await phase('save file', () =>
      saveBytesInPieces(syncPackageFileName(now), 'application/json', measuredPieces('wait for piece', pack.pieces)),
    );
    return saved.ok ? exportMessage(pack.tombstones, saved.message) : saved.message;
  } catch {
    return "Échec de l'export du paquet de synchronisation.";
  }
}

/** Merges a chosen package and hands its conflicts on; resolves with the message to show. */
export async function importSyncPackageFile(
  file: Blob,
  user: string,
  queueConflicts: (conflicts: SyncConflict[]) => void,
): Promise<string> {
  try {
    const result = await importPackageFile(file, user);
    if (!result) return INVALID_PACKAGE_MESSAGE;
    queueConflicts(result.conflits);
    return importMessage(result);
  } catch {
    return INVALID_PACKAGE_MESSAGE;
  }
}

/** Stores the chosen side of a package conflict; false (with a message shown) when that failed. */
export async function resolveQueuedPackageConflict(
  conflict: SyncConflict,
  choice: 'local' | 'distant',
  user: string,
): Promise<boolean> {
  try {
    announcePackageMessage((await resolvePackageConflict(conflict, choice, user)).message);
    return true;
  } catch {
    announcePackageMessage(`Échec de la résolution du conflit sur ${conflict.id.slice(0, 10)} : la fiche locale est inchangée.`);
    return false;
  }
}
