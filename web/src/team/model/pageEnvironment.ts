// Several pages in one Node process, each with what a browser gives it alone: its
// IndexedDB, its local and session storage, its network and (the owner's page only)
// the desktop host. The globals the page's code reads dispatch to the page whose work
// is running, followed through every await by an AsyncLocalStorage.
import { AsyncLocalStorage } from 'node:async_hooks';
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';

/** A browser storage area as a plain string map; it lives as long as its device. */
export class MemoryStorage {
  private items = new Map<string, string>();
  get length(): number {
    return this.items.size;
  }
  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, String(value));
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
  clear(): void {
    this.items.clear();
  }
}

export type HostInvoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;

/** What one device keeps across reloads of its page, and how it reaches the network. */
export interface PageEnvironment {
  name: string;
  indexedDB: IDBFactory;
  localStorage: MemoryStorage;
  sessionStorage: MemoryStorage;
  /** False while the device is out of the Wi-Fi: every request fails as a browser's does. */
  online: boolean;
  /** Where the page's relative addresses lead (the team server that served it). */
  origin(): string;
  /** The desktop host's command entry, on the owner's computer only. */
  host?: HostInvoke;
}

export function newEnvironment(name: string, origin: () => string, host?: HostInvoke): PageEnvironment {
  return {
    name,
    indexedDB: new IDBFactory(),
    localStorage: new MemoryStorage(),
    sessionStorage: new MemoryStorage(),
    online: true,
    origin,
    host,
  };
}

const running = new AsyncLocalStorage<PageEnvironment>();

/** Runs page work as `env`'s: every continuation of it, however late, stays on that device. */
export function onDevice<T>(env: PageEnvironment, work: () => Promise<T>): Promise<T> {
  return running.run(env, work);
}

function current(): PageEnvironment {
  const env = running.getStore();
  if (!env) throw new Error('Page code ran outside any device');
  return env;
}

function storageArea(pick: (env: PageEnvironment) => MemoryStorage): MemoryStorage {
  return new Proxy({} as MemoryStorage, {
    get: (_target, key) => {
      const area = pick(current());
      const value = Reflect.get(area, key, area) as unknown;
      return typeof value === 'function' ? value.bind(area) : value;
    },
  });
}

let installed = false;

/** Puts the dispatching globals in place once; `nodeFetch` is the process's real fetch. */
export function installPageGlobals(nodeFetch: typeof fetch): void {
  if (installed) return;
  installed = true;
  const scope = globalThis as Record<string, unknown>;
  scope.indexedDB = new Proxy({} as IDBFactory, {
    get: (_target, key) => {
      const factory = current().indexedDB;
      const value = Reflect.get(factory, key, factory) as unknown;
      return typeof value === 'function' ? value.bind(factory) : value;
    },
  });
  scope.localStorage = storageArea((env) => env.localStorage);
  scope.sessionStorage = storageArea((env) => env.sessionStorage);
  scope.fetch = (input: string | URL, init?: RequestInit) => {
    const env = current();
    if (!env.online) return Promise.reject(new TypeError('Failed to fetch'));
    return nodeFetch(new URL(String(input), env.origin()), init);
  };
  Object.defineProperty(scope, '__KUVELA_INTERNALS__', {
    configurable: true,
    get: () => {
      const host = running.getStore()?.host;
      return host ? { invoke: host } : undefined;
    },
  });
}
