// Finding the native host the page runs in, if any.

export type HostInvoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export interface DesktopHost {
  invoke: HostInvoke;
}

export type PlatformKind = 'windows' | 'android' | 'web';

// The mobile packaging announces itself with this global object; the desktop
// host never defines it.
const MOBILE_HOST_GLOBAL = '__KUVELA_MOBILE__';

function globalValue(name: string): unknown {
  return (globalThis as Record<string, unknown>)[name];
}

function invokeOf(value: unknown): HostInvoke | undefined {
  if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return undefined;
  const invoke = (value as { invoke?: unknown }).invoke;
  return typeof invoke === 'function' ? (invoke as HostInvoke) : undefined;
}

/**
 * The desktop host's invoke entry, looked up afresh at every call so a host
 * injected late is still found: first the public object's nested invoke, then
 * the internal object's invoke.
 */
export function findDesktopHost(): DesktopHost | null {
  const publicHost = globalValue('__KUVELA__');
  if (publicHost !== null && typeof publicHost === 'object') {
    for (const inner of Object.values(publicHost as Record<string, unknown>)) {
      if (invokeOf(inner)) return inner as DesktopHost;
    }
  }
  const internalInvoke = invokeOf(globalValue('__KUVELA_INTERNALS__'));
  if (internalInvoke) return { invoke: internalInvoke };
  return null;
}

/**
 * Extra update signing keys of a test publisher. Only the desktop host sets
 * them, under automation, on its internal object before any page script runs
 * and frozen, so no page script can add one.
 */
export function hostUpdateKeys(): readonly string[] {
  const internals = globalValue('__KUVELA_INTERNALS__');
  if (internals === null || typeof internals !== 'object' || !Object.isFrozen(internals)) return [];
  const keys = (internals as { updateKeys?: unknown }).updateKeys;
  if (!Array.isArray(keys) || !Object.isFrozen(keys)) return [];
  return keys.filter((key): key is string => typeof key === 'string');
}

export function hasMobileHost(): boolean {
  const mobile = globalValue(MOBILE_HOST_GLOBAL);
  return mobile !== undefined && mobile !== null;
}

export function platformKind(): PlatformKind {
  if (hasMobileHost()) return 'android';
  if (findDesktopHost()) return 'windows';
  return 'web';
}

export function hasNativeHost(): boolean {
  return hasMobileHost() || findDesktopHost() !== null;
}

/** The French text of a rejected host call or of any thrown value. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return String(error);
}
