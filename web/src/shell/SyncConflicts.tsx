import { ConflictDialog, resolveQueuedPackageConflict, type CollaboratorDevice, type ConflictQueue, type SyncConflict } from '../team';

interface SyncConflictsProps {
  queue: ConflictQueue;
  conflicts: readonly SyncConflict[];
  device: CollaboratorDevice;
  identifiant: string;
  /** A package conflict was settled in the store. */
  onStored(): void;
}

/**
 * The conflicts of both exchanges, one at a time: a Wi-Fi conflict is answered through the
 * collaborator's client, an exchange package's in the local store.
 */
export function SyncConflicts({ queue, conflicts, device, identifiant, onStored }: SyncConflictsProps) {
  if (conflicts.length === 0) return null;
  return (
    <ConflictDialog
      conflicts={conflicts}
      onResolve={async (conflict, choice) => {
        if (conflict.source === 'wifi') await device.client?.resolveConflict(conflict, choice);
        else if (!(await resolveQueuedPackageConflict(conflict, choice, identifiant))) return;
        else onStored();
        queue.shift();
      }}
      onPostpone={() => queue.clear()}
    />
  );
}
