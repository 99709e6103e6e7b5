import {
  deleteRecords,
  getDatabase,
  inTransaction,
  META_STORE,
  randomUuid,
  recordExists,
  resolvePackageConflict,
  writeRecord,
  type SyncConflict,
} from '../core';
import { OWNER_CONFLICTS_KEY, type OwnerConflict } from './pulledChanges';

const isDeleted = (side: { [cle: string]: unknown }): boolean => side.supprime === true;

/** The conflicts of collaborators' changes that wait for the owner's choice, oldest first. */
export async function readOwnerConflicts(): Promise<OwnerConflict[]> {
  const row = (await (await getDatabase()).get(META_STORE, OWNER_CONFLICTS_KEY)) as { valeur?: unknown } | undefined;
  return Array.isArray(row?.valeur) ? (row.valeur as OwnerConflict[]) : [];
}

function sameConflict(a: SyncConflict, b: SyncConflict): boolean {
  const operation = (c: SyncConflict) => (c as Partial<OwnerConflict>).op_uuid;
  return a.table === b.table && a.id === b.id && operation(a) === operation(b);
}

async function forgetOwnerConflict(conflict: SyncConflict): Promise<void> {
  await inTransaction([META_STORE], async (tx) => {
    const store = tx.objectStore(META_STORE);
    const row = (await store.get(OWNER_CONFLICTS_KEY)) as { valeur?: unknown } | undefined;
    const list = Array.isArray(row?.valeur) ? (row.valeur as OwnerConflict[]) : [];
    await store.put({ cle: OWNER_CONFLICTS_KEY, valeur: list.filter((c) => !sameConflict(c, conflict)) });
  });
}

/**
 * Keeps the side the owner chose of a collaborator's change that met a newer local
 * version, then forgets the conflict. A deleted side chosen deletes the record; a kept
 * record is stored above both versions and journaled as the choice. False when the store
 * refused: the conflict then stays.
 */
export async function resolveOwnerConflict(
  conflict: SyncConflict,
  choice: 'local' | 'distant',
  user: string,
): Promise<boolean> {
  const kept = choice === 'local' ? conflict.local : conflict.distant;
  const other = choice === 'local' ? conflict.distant : conflict.local;
  try {
    if (isDeleted(kept)) {
      if (await recordExists(conflict.table, conflict.id)) await deleteRecords(conflict.table, [conflict.id], user);
    } else if (isDeleted(other)) {
      // The record comes back: its deletion marker must go with the write.
      const { supprime: _gone, ...values } = kept;
      await writeRecord(conflict.table, { ...values, id: conflict.id, op_uuid: randomUuid() }, user);
    } else {
      await resolvePackageConflict(conflict, choice, user);
    }
    await forgetOwnerConflict(conflict);
    return true;
  } catch {
    return false;
  }
}
