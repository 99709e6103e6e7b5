import type { ModuleSchema, RecordValues } from '../core';
import { defaultViewState, type ModuleViewState } from './listing';

// Both live for as long as the page runs; neither is ever stored.
const remembered = new Map<string, ModuleViewState>();
const lastLoaded = new Map<string, RecordValues[]>();

export function recallViewState(module: ModuleSchema): ModuleViewState {
  return { ...(remembered.get(module.id) ?? defaultViewState(module)) };
}

export function rememberViewState(moduleId: string, state: ModuleViewState): void {
  remembered.set(moduleId, { ...state });
}

function loadKey(table: string, practice: boolean): string {
  return `${table}|${practice ? 'formation' : 'op'}`;
}

/**
 * The records a module showed when last loaded in this mode. Reading a large
 * table takes a second or more in the web view, so a reopened module shows
 * these at once while the fresh read runs, then replaces them.
 */
export function recallLoadedRecords(table: string, practice: boolean): RecordValues[] | undefined {
  return lastLoaded.get(loadKey(table, practice));
}

export function rememberLoadedRecords(table: string, practice: boolean, records: RecordValues[]): void {
  lastLoaded.set(loadKey(table, practice), records);
}

/** Forgets every remembered view and list, as a fresh page start does. */
export function forgetViewMemory(): void {
  remembered.clear();
  lastLoaded.clear();
}
