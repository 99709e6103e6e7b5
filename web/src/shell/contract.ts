import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { ShellApi } from './context';

/*
 * What screens hosted by the shell share with it: the context they read and the page
 * events and class names of the back chain. It imports nothing of the shell at run time,
 * so a screen can use it without pulling in the shell (and the shell imports the screens).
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
