import { ConflictDialog, resolveOwnerConflict, resolveQueuedPackageConflict, type SyncConflict } from '../../team';
import type { SyncConflictsProps } from '../layoutTypes';

/**
 * The conflicts of both exchanges, one at a time: a Wi-Fi conflict is answered through the
 * collaborator's client on a phone and in the local store on the main device, an exchange
 * package's in the local store.
 */
export function ConflictChoices({ queue, conflicts, device, identifiant, onStored }: SyncConflictsProps) {
  return (
    <ConflictDialog
      conflicts={conflicts}
      onResolve={async (conflict, choice) => {
        const showAgain = (newer: SyncConflict) => queue.replaceFront(newer);
        if (conflict.source === 'wifi' && device.client) {
          if (!(await device.client.resolveConflict(conflict, choice))) return;
        } else if (conflict.source === 'wifi' && !(await resolveOwnerConflict(conflict, choice, identifiant, showAgain))) return;
        else if (conflict.source !== 'wifi' && !(await resolveQueuedPackageConflict(conflict, choice, identifiant, showAgain))) return;
        else onStored();
        queue.remove(conflict);
      }}
      onPostpone={() => queue.postpone()}
    />
  );
}
