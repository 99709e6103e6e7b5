import {
  ConflictDialog,
  ConflictReminder,
  resolveOwnerConflict,
  resolveQueuedPackageConflict,
  type CollaboratorDevice,
  type ConflictQueue,
  type SyncConflict,
} from '../team';

interface SyncConflictsProps {
  queue: ConflictQueue;
  conflicts: readonly SyncConflict[];
  /** The person chose "Reporter": the conflicts wait behind a reminder. */
  postponed: boolean;
  device: CollaboratorDevice;
  identifiant: string;
  /** A package conflict, or a collaborator's change on the main device, was settled in the store. */
  onStored(): void;
}

/**
 * The conflicts of both exchanges, one at a time (a reminder once postponed): a Wi-Fi
 * conflict is answered through the collaborator's client on a phone and in the local store
 * on the main device, an exchange package's in the local store.
 */
export function SyncConflicts({ queue, conflicts, postponed, device, identifiant, onStored }: SyncConflictsProps) {
  if (conflicts.length === 0) return null;
  if (postponed) return <ConflictReminder count={conflicts.length} onReopen={() => queue.reopen()} />;
  return (
    <ConflictDialog
      conflicts={conflicts}
      onResolve={async (conflict, choice) => {
        const showAgain = (newer: SyncConflict) => queue.replaceFront(newer);
        if (conflict.source === 'wifi' && device.client) await device.client.resolveConflict(conflict, choice);
        else if (conflict.source === 'wifi' && !(await resolveOwnerConflict(conflict, choice, identifiant))) return;
        else if (conflict.source !== 'wifi' && !(await resolveQueuedPackageConflict(conflict, choice, identifiant, showAgain))) return;
        else onStored();
        queue.remove(conflict);
      }}
      onPostpone={() => queue.postpone()}
    />
  );
}
