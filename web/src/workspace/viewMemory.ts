import type { ModuleSchema } from '../core';
import type { KeptList } from './keptList';
import { defaultViewState, type ModuleViewState } from './listing';

// Both live for as long as the page runs; neither is ever stored.
const remembered = new Map<string, ModuleViewState>();
const lastLoaded = new Map<string, LoadedList>();

export function recallViewState(module: ModuleSchema): ModuleViewState {
  return { ...(remembered.get(module.id) ?? defaultViewState(module)) };
}

export function rememberViewState(moduleId: string, state: ModuleViewState): void {
  remembered.set(moduleId, { ...state });
}

function loadKey(table: string, practice: boolean): string {
  return `${table}|${practice ? 'formation' : 'op'}`;
}

/** A module's list as last read, and the store's write generation it was read at. */
export interface LoadedList {
  list: KeptList;
  generation: number;
}

/**
 * The list a module showed when last loaded in this mode. Reading a large table
 * takes seconds in the web view, so a reopened module shows this at once, then
 * reads only the records written since.
 */
export function recallLoadedList(table: string, practice: boolean): LoadedList | undefined {
  return lastLoaded.get(loadKey(table, practice));
}

export function rememberLoadedList(table: string, practice: boolean, loaded: LoadedList): void {
  lastLoaded.set(loadKey(table, practice), loaded);
}

/** Forgets every remembered view and list, as a fresh page start does. */
export function forgetViewMemory(): void {
  remembered.clear();
  lastLoaded.clear();
}
