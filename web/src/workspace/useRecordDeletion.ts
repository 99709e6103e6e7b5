import { useState } from 'preact/hooks';
import { removeRecords, type WriteTarget } from './writePath';

export interface DeleteRequest {
  ids: string[];
  what: string;
}

const NO_DELETE_RIGHT = "Votre rôle ne permet pas la suppression d'enregistrements.";

interface DeletionOptions {
  target: WriteTarget;
  canDelete: boolean;
  /** The version of a record as this device shows it. */
  seenVersion(id: string): number | undefined;
  showMessage(text: string): void;
  /** Called with the ids actually deleted, before the message is shown. */
  onDeleted(ids: readonly string[]): void;
  /** Called once a confirmed deletion has ended, whatever its outcome. */
  onSettled(): void;
}

/** A deletion asked for, confirmed in a dialog, then carried out through the write path. */
export function useRecordDeletion({ target, canDelete, seenVersion, showMessage, onDeleted, onSettled }: DeletionOptions) {
  const [request, setRequest] = useState<DeleteRequest | null>(null);
  const [deleting, setDeleting] = useState(false);

  const ask = (ids: string[], what: string) => {
    if (!canDelete) {
      showMessage(NO_DELETE_RIGHT);
      return;
    }
    setRequest({ ids, what });
  };

  const confirm = async () => {
    if (!request) return;
    setDeleting(true);
    const outcome = await removeRecords(target, request.ids, seenVersion);
    setDeleting(false);
    setRequest(null);
    if (outcome.deleted.length > 0) onDeleted(outcome.deleted);
    showMessage(outcome.ok ? `${outcome.deleted.length} élément(s) supprimé(s) définitivement.` : outcome.message ?? '');
    onSettled();
  };

  return { request, deleting, ask, confirm, cancel: () => setRequest(null) };
}
