import type { RolePermissions } from '../core';
import {
  BACK_CALENDAR_EVENT,
  BACK_EVENT,
  BACK_MODULE_EVENT,
  BACK_VIEWER_EVENT,
  CALENDAR_POPOVER_CLASS,
  VIEWER_BACKDROP_CLASS,
} from '../app';
import type { ScreenId } from './screenMap';

export interface NavPlace {
  ecran: ScreenId;
  moduleId?: string;
}

export type NavHistory = readonly NavPlace[];

export const HISTORY_LIMIT = 40;

export function samePlace(a: NavPlace, b: NavPlace): boolean {
  return a.ecran === b.ecran && (a.moduleId ?? '') === (b.moduleId ?? '');
}

export function placeOf(ecran: ScreenId, moduleId: string): NavPlace {
  return ecran === 'module' ? { ecran, moduleId } : { ecran };
}

export function pushPlace(history: NavHistory, current: NavPlace, target: NavPlace): NavHistory {
  if (samePlace(current, target)) return history;
  const next = [...history, { ...current }];
  return next.length > HISTORY_LIMIT ? next.slice(next.length - HISTORY_LIMIT) : next;
}

export interface PopResult {
  previous: NavPlace | null;
  remaining: NavHistory;
}

/**
 * The home screen is the floor: a back request there never leaves the application.
 * Places the session may not open (the history outlives a lock, and another account
 * may unlock) are dropped on the way, as if they had never been visited.
 */
export function popPlace(
  history: NavHistory,
  current: NavPlace,
  allowed: (ecran: ScreenId) => boolean = () => true,
): PopResult {
  let remaining = history;
  while (remaining.length > 0) {
    const previous = remaining[remaining.length - 1];
    remaining = remaining.slice(0, -1);
    if (allowed(previous.ecran)) return { previous, remaining };
  }
  if (current.ecran !== 'accueil') return { previous: { ecran: 'accueil' }, remaining: [] };
  return { previous: null, remaining };
}

/** Screens a role (or a collaborator device) may not open; the menus hide them too. */
export function screenAllowed(target: ScreenId, permissions: RolePermissions, collaborator: boolean): boolean {
  switch (target) {
    case 'equipe':
      return !collaborator && permissions.peutGererEquipe;
    case 'journal':
      return !collaborator && permissions.peutVoirAudit;
    case 'parametres':
      return !collaborator && permissions.peutGererParametres;
    default:
      return true;
  }
}

/** What the back chain can see and do; the shell gives the real page, tests give a fake. */
export interface BackChainEnv {
  shellPreviewOpen: boolean;
  unsavedDialogOpen: boolean;
  passphraseDialogOpen: boolean;
  conflictsPending: boolean;
  drawerOpen: boolean;
  hasElementWithClass(className: string): boolean;
  /** Dispatches a cancelable page event; true when a listener marked it handled. */
  dispatch(eventName: string): boolean;
  closeShellPreview(): void;
  cancelPendingNavigation(): void;
  closePassphraseDialog(): void;
  dropConflicts(): void;
  closeDrawers(): void;
  goBackInHistory(): void;
}

export type BackStep =
  | 'apercu'
  | 'visionneuse'
  | 'calendrier'
  | 'protection'
  | 'phrase_secrete'
  | 'conflits'
  | 'tiroirs'
  | 'module'
  | 'historique';

/** Takes the first applicable step of the back chain and reports which one it was. */
export function runBackChain(env: BackChainEnv): BackStep {
  if (env.shellPreviewOpen) {
    env.closeShellPreview();
    return 'apercu';
  }
  if (env.hasElementWithClass(VIEWER_BACKDROP_CLASS) && env.dispatch(BACK_VIEWER_EVENT)) return 'visionneuse';
  if (env.hasElementWithClass(CALENDAR_POPOVER_CLASS)) {
    env.dispatch(BACK_CALENDAR_EVENT);
    return 'calendrier';
  }
  if (env.unsavedDialogOpen) {
    env.cancelPendingNavigation();
    return 'protection';
  }
  if (env.passphraseDialogOpen) {
    env.closePassphraseDialog();
    return 'phrase_secrete';
  }
  if (env.conflictsPending) {
    env.dropConflicts();
    return 'conflits';
  }
  if (env.drawerOpen) {
    env.closeDrawers();
    return 'tiroirs';
  }
  if (env.dispatch(BACK_MODULE_EVENT)) return 'module';
  env.goBackInHistory();
  return 'historique';
}

/** Raises a back request; the shell resolves it through the back chain. */
export function requestBack(): void {
  window.dispatchEvent(new Event(BACK_EVENT));
}
