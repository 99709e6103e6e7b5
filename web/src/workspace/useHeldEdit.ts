import { dropHeldEdit, holdEdit, LOCK_EVENT, readHeldEdit } from '../app';
import { usePageEvent } from './hooks';

interface HeldEditPlace {
  moduleId: string;
  practice: boolean;
  accountId: string | undefined;
}

/**
 * A lock takes the screen away: unsaved input is put aside for the same account's unlock,
 * and given back when that account opens the same module in the same mode. Returns the
 * taking back, true when a held form was restored.
 */
export function useHeldEdit(
  place: HeldEditPlace,
  unsavedForm: () => unknown,
  restore: (form: unknown) => boolean,
): () => boolean {
  usePageEvent(LOCK_EVENT, () => {
    const form = unsavedForm();
    if (form === null || !place.accountId) return;
    holdEdit({ accountId: place.accountId, moduleId: place.moduleId, practice: place.practice, form });
  });
  return () => {
    const held = readHeldEdit();
    if (!held || held.moduleId !== place.moduleId || held.practice !== place.practice || held.accountId !== place.accountId) {
      return false;
    }
    dropHeldEdit();
    return restore(held.form);
  };
}
