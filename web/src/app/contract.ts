import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { ShellApi } from './context';
import { readKey, removeKey, writeKey } from './storage';

/*
 * What screens hosted by the shell share with it: the context they read and the page
 * events and class names of the back chain. The shell provides the context; a screen
 * reads it from here and never imports the shell, which imports the screens.
 */

export const ShellContext = createContext<ShellApi | null>(null);

export function useShell(): ShellApi {
  const api = useContext(ShellContext);
  if (!api) throw new Error('useShell outside the application shell');
  return api;
}

export const BACK_EVENT = 'kuvela-back';
export const BACK_MODULE_EVENT = 'kuvela-back-module';
export const BACK_VIEWER_EVENT = 'kuvela-back-viewer';
export const BACK_CALENDAR_EVENT = 'kuvela-back-cal';
export const VIEWER_BACKDROP_CLASS = 'kuvela-doc-viewer-bg';
export const CALENDAR_POPOVER_CLASS = 'kuvela-cal-popover';

/** Raised just before the session locks, while the screens are still shown. */
export const LOCK_EVENT = 'kuvela-lock';

/** Raised on the main device once an exchange has written collaborators' changes into the store. */
export const REMOTE_CHANGES_EVENT = 'kuvela-changements-equipe';

/**
 * A form with unsaved input, put aside by a lock for the account that had it open.
 * It lives in session storage for the lock's duration: the same account's unlock
 * brings it back, another account's unlock drops it.
 */
export interface HeldEdit {
  accountId: string;
  moduleId: string;
  practice: boolean;
  form: unknown;
}

const HELD_EDIT_KEY = 'kuvela-saisie-verrouillee';

export function holdEdit(held: HeldEdit): void {
  writeKey(HELD_EDIT_KEY, JSON.stringify(held), 'session');
}

export function readHeldEdit(): HeldEdit | null {
  try {
    const held = JSON.parse(readKey(HELD_EDIT_KEY, 'session') ?? 'null') as Partial<HeldEdit> | null;
    if (!held || typeof held.accountId !== 'string' || typeof held.moduleId !== 'string') return null;
    return { accountId: held.accountId, moduleId: held.moduleId, practice: held.practice === true, form: held.form };
  } catch {
    return null;
  }
}

export function dropHeldEdit(): void {
  removeKey(HELD_EDIT_KEY, 'session');
}
