import type { QueuedChange } from './api';

export const TOKEN_KEY = 'kuvela-wifi-secondary-token';
export const QUEUE_KEY = 'kuvela-wifi-offline-queue';

// Storage may be missing, full or refused (private browsing): the page then works from memory.
function attempt<T>(work: () => T, fallback: T): T {
  try {
    return work();
  } catch {
    return fallback;
  }
}

export function readToken(): string {
  return attempt(() => sessionStorage.getItem(TOKEN_KEY) ?? '', '');
}

export function storeToken(token: string): void {
  attempt(() => sessionStorage.setItem(TOKEN_KEY, token), undefined);
}

export function forgetToken(): void {
  attempt(() => sessionStorage.removeItem(TOKEN_KEY), undefined);
}

function isChange(value: unknown): value is QueuedChange {
  const change = value as Partial<QueuedChange> | null;
  return !!change && typeof change === 'object' && typeof change.op_uuid === 'string' && typeof change.table === 'string';
}

export function readQueue(): QueuedChange[] {
  return attempt(() => {
    const parsed: unknown = JSON.parse(localStorage.getItem(QUEUE_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter(isChange) : [];
  }, []);
}

/** False when the browser refused to keep the queue (full storage): it then lives in memory only. */
export function storeQueue(queue: readonly QueuedChange[]): boolean {
  return attempt(() => {
    localStorage.setItem(QUEUE_KEY, JSON.stringify(queue));
    return true;
  }, false);
}
