import {
  ConflictDialog,
  resolveOwnerConflict,
  resolveQueuedPackageConflict,
  type CollaboratorDevice,
  type ConflictQueue,
  type SyncConflict,
} from '../team';

interface SyncConflictsProps {
  queue: ConflictQueue;
  conflicts: readonly SyncConflict[];
  device: CollaboratorDevice;
  identifiant: string;
  /** A package conflict, or a collaborator's change on the main device, was settled in the store. */
  onStored(): void;
}

/**
 * The conflicts of both exchanges, one at a time: a Wi-Fi conflict is answered through the
 * collaborator's client on a phone and in the local store on the main device, an exchange
 * package's in the local store.
 */
export function SyncConflicts({ queue, conflicts, device, identifiant, onStored }: SyncConflictsProps) {
  if (conflicts.length === 0) return null;
  return (
    <ConflictDialog
      conflicts={conflicts}
      onResolve={async (conflict, choice) => {
        if (conflict.source === 'wifi' && device.client) await device.client.resolveConflict(conflict, choice);
        else if (conflict.source === 'wifi' && !(await resolveOwnerConflict(conflict, choice, identifiant))) return;
        else if (conflict.source !== 'wifi' && !(await resolveQueuedPackageConflict(conflict, choice, identifiant))) return;
        else onStored();
        queue.shift();
      }}
      onPostpone={() => queue.clear()}
    />
  );
}
