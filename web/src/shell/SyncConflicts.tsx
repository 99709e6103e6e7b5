import {
  ConflictDialog,
  ConflictReminder,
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
  /** A package conflict was settled in the store. */
  onStored(): void;
}

/**
 * The conflicts of both exchanges, one at a time, or a reminder of them once postponed: a
 * Wi-Fi conflict is answered through the collaborator's client, an exchange package's in
 * the local store.
 */
export function SyncConflicts({ queue, conflicts, postponed, device, identifiant, onStored }: SyncConflictsProps) {
  if (conflicts.length === 0) return null;
  if (postponed) return <ConflictReminder count={conflicts.length} onReopen={() => queue.reopen()} />;
  return (
    <ConflictDialog
      conflicts={conflicts}
      onResolve={async (conflict, choice) => {
        if (conflict.source === 'wifi') await device.client?.resolveConflict(conflict, choice);
        else if (!(await resolveQueuedPackageConflict(conflict, choice, identifiant, (newer) => queue.replaceFront(newer)))) return;
        else onStored();
        queue.remove(conflict);
      }}
      onPostpone={() => queue.postpone()}
    />
  );
}
