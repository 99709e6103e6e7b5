import type { ModuleSchema } from '../core';
import { defaultViewState, type ModuleViewState } from './listing';

// Remembered for as long as the page runs; never stored.
const remembered = new Map<string, ModuleViewState>();

export function recallViewState(module: ModuleSchema): ModuleViewState {
  return { ...(remembered.get(module.id) ?? defaultViewState(module)) };
}

export function rememberViewState(moduleId: string, state: ModuleViewState): void {
  remembered.set(moduleId, { ...state });
}
