import {
  deleteRecords,
  getDatabase,
  inTransaction,
  META_STORE,
  randomUuid,
  recordExists,
  resolvePackageConflict,
  sameRevision,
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

/** Forgets a decided conflict, or puts its newer version in its place. */
async function updateOwnerConflict(conflict: SyncConflict, newer: SyncConflict | null): Promise<void> {
  await inTransaction([META_STORE], async (tx) => {
    const store = tx.objectStore(META_STORE);
    const row = (await store.get(OWNER_CONFLICTS_KEY)) as { valeur?: unknown } | undefined;
    const list = Array.isArray(row?.valeur) ? (row.valeur as OwnerConflict[]) : [];
    const next = newer
      ? list.map((c) => (sameConflict(c, conflict) ? { ...c, local: newer.local } : c))
      : list.filter((c) => !sameConflict(c, conflict));
    await store.put({ cle: OWNER_CONFLICTS_KEY, valeur: next });
  });
}

/**
 * The record as it now stands when it is no longer the version the conflict showed as the
 * owner's: written since, or back after the deletion the conflict showed.
 */
async function changedSince(conflict: SyncConflict): Promise<SyncConflict | null> {
  const current = (await (await getDatabase()).get(conflict.table, conflict.id)) as { [cle: string]: unknown } | undefined;
  const shown = conflict.local;
  if (!current) return null;
  return !isDeleted(shown) && sameRevision(current, shown) ? null : { ...conflict, local: current };
}

/**
 * Keeps the side the owner chose of a collaborator's change that met a newer local
 * version, then forgets the conflict. A deleted side chosen deletes the record; a kept
 * record is stored above both versions and journaled as the choice. False when the store
 * refused, or when the record changed since the conflict was shown: the conflict then
 * stays, and in the second case is handed to `showAgain` with the record as it now is.
 */
export async function resolveOwnerConflict(
  conflict: SyncConflict,
  choice: 'local' | 'distant',
  user: string,
  showAgain: (conflict: SyncConflict) => void = () => undefined,
): Promise<boolean> {
  const kept = choice === 'local' ? conflict.local : conflict.distant;
  const other = choice === 'local' ? conflict.distant : conflict.local;
  const again = async (newer: SyncConflict) => {
    await updateOwnerConflict(conflict, newer);
    showAgain(newer);
    return false;
  };
  try {
    if (isDeleted(kept) || isDeleted(other)) {
      const newer = await changedSince(conflict);
      if (newer) return await again(newer);
    }
    if (isDeleted(kept)) {
      if (await recordExists(conflict.table, conflict.id)) await deleteRecords(conflict.table, [conflict.id], user);
    } else if (isDeleted(other)) {
      // The record comes back: its deletion marker must go with the write.
      const { supprime: _gone, ...values } = kept;
      await writeRecord(conflict.table, { ...values, id: conflict.id, op_uuid: randomUuid() }, user);
    } else {
      const resolution = await resolvePackageConflict(conflict, choice, user);
      if (resolution.outcome === 'modifie') return await again(resolution.conflict);
    }
    await updateOwnerConflict(conflict, null);
    return true;
  } catch {
    return false;
  }
}
