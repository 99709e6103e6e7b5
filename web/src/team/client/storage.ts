import type { SyncConflict } from '../conflicts/queue';
import type { QueuedChange } from './api';
import type { JsonObject } from './http';

export const TOKEN_KEY = 'kuvela-wifi-secondary-token';
export const QUEUE_KEY = 'kuvela-wifi-offline-queue';
export const CONFLICTS_KEY = 'kuvela-wifi-conflits-v1';
export const REFUSALS_KEY = 'kuvela-wifi-refus-v1';

/** A Wi-Fi conflict as this device keeps it until its author chooses a side. */
export interface StoredConflict extends SyncConflict {
  /** Identifier of the account whose change the server refused. */
  auteur: string;
  /** The refused change was a deletion: keeping "mine" deletes the record. */
  suppression?: boolean;
}

/** A queued change the server refused: kept until its author has seen why. */
export interface Refusal {
  op_uuid: string;
  auteur: string;
  type: 'upsert' | 'delete';
  table: string;
  id: string;
  record?: JsonObject;
  erreur: string;
  le: string;
}

type Area = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

// Storage may be missing, full or refused (private browsing): the page then works from memory.
function attempt<T>(work: () => T, fallback: T): T {
  try {
    return work();
  } catch {
    return fallback;
  }
}

function isChange(value: unknown): value is QueuedChange {
  const change = value as Partial<QueuedChange> | null;
  return !!change && typeof change === 'object' && typeof change.op_uuid === 'string' && typeof change.table === 'string';
}

function isConflict(value: unknown): value is StoredConflict {
  const c = value as Partial<StoredConflict> | null;
  return !!c && typeof c === 'object' && typeof c.id === 'string' && typeof c.table === 'string' &&
    typeof c.auteur === 'string' && !!c.local && typeof c.local === 'object' && !!c.distant && typeof c.distant === 'object';
}

function isRefusal(value: unknown): value is Refusal {
  const r = value as Partial<Refusal> | null;
  return !!r && typeof r === 'object' && typeof r.op_uuid === 'string' && typeof r.auteur === 'string';
}

/**
 * One device's storage for the team client: the tab's session token, and the lists every
 * tab of the device shares (queue, conflicts, refusals). Each change of a shared list reads
 * it again and writes it back in one go, so a change another tab made in between is kept.
 */
export class ClientStorage {
  /** Used when the browser keeps nothing (storage refused): the lists then live here. */
  private memory = new Map<string, string>();

  constructor(
    private readonly local: Area | null = attempt(() => globalThis.localStorage, null),
    private readonly session: Area | null = attempt(() => globalThis.sessionStorage, null),
  ) {}

  readToken(): string {
    return attempt(() => this.session?.getItem(TOKEN_KEY) ?? '', '');
  }

  storeToken(token: string): void {
    attempt(() => this.session?.setItem(TOKEN_KEY, token), undefined);
  }

  forgetToken(): void {
    attempt(() => this.session?.removeItem(TOKEN_KEY), undefined);
  }

  readQueue(): QueuedChange[] {
    return this.readList(QUEUE_KEY, isChange);
  }

  /** Changes the stored queue from its current content; answers what was stored. */
  updateQueue(change: (queue: QueuedChange[]) => QueuedChange[]): QueuedChange[] {
    return this.updateList(QUEUE_KEY, isChange, change);
  }

  readConflicts(): StoredConflict[] {
    return this.readList(CONFLICTS_KEY, isConflict);
  }

  updateConflicts(change: (conflicts: StoredConflict[]) => StoredConflict[]): StoredConflict[] {
    return this.updateList(CONFLICTS_KEY, isConflict, change);
  }

  readRefusals(): Refusal[] {
    return this.readList(REFUSALS_KEY, isRefusal);
  }

  updateRefusals(change: (refusals: Refusal[]) => Refusal[]): Refusal[] {
    return this.updateList(REFUSALS_KEY, isRefusal, change);
  }

  private readList<T>(key: string, isItem: (value: unknown) => value is T): T[] {
    const raw = this.memory.get(key) ?? attempt(() => this.local?.getItem(key) ?? null, null) ?? '[]';
    return attempt(() => {
      const parsed: unknown = JSON.parse(raw);
      return Array.isArray(parsed) ? parsed.filter(isItem) : [];
    }, []);
  }

  private updateList<T>(key: string, isItem: (value: unknown) => value is T, change: (list: T[]) => T[]): T[] {
    const next = change(this.readList(key, isItem));
    const text = JSON.stringify(next);
    const kept = attempt(() => {
      if (!this.local) return false;
      this.local.setItem(key, text);
      return true;
    }, false);
    if (kept) this.memory.delete(key);
    else this.memory.set(key, text);
    return next;
  }
}
