import { inTransaction, META_STORE } from '../core';
import { INVITATIONS_KEY } from '../app';

/**
 * Changes the stored invitation list in one transaction, from the list as stored at that
 * moment (`fallback` when none is stored): an invitation created while an exchange takes
 * the phones' statuses, or a status taken while an invitation is created, is never lost
 * to a list written from an older copy. Gives the list stored.
 */
export function updateStoredInvitations(
  fallback: readonly unknown[],
  change: (stored: readonly unknown[]) => unknown[],
): Promise<unknown[]> {
  return inTransaction([META_STORE], async (tx) => {
    const store = tx.objectStore(META_STORE);
    const row = (await store.get(INVITATIONS_KEY)) as { valeur?: unknown } | undefined;
    const list = change(Array.isArray(row?.valeur) ? row.valeur : fallback);
    await store.put({ cle: INVITATIONS_KEY, valeur: list });
    return list;
  });
}
