import type { SyncConflict } from '../../core';

export type { SyncConflict };

export type ConflictChoice = 'local' | 'distant';

type Listener = (queue: readonly SyncConflict[]) => void;

/**
 * The conflicts waiting for a choice, in arrival order. Held in memory for the running
 * page: postponing empties it, and the local versions then simply stay.
 */
export class ConflictQueue {
  private items: SyncConflict[] = [];
  private listeners = new Set<Listener>();

  get list(): readonly SyncConflict[] {
    return this.items;
  }

  add(conflicts: readonly SyncConflict[]): void {
    if (conflicts.length === 0) return;
    this.set([...this.items, ...conflicts]);
  }

  /** Removes the conflict at the front, once it is resolved. */
  shift(): void {
    this.set(this.items.slice(1));
  }

  /** Puts a newer version of the front conflict in its place, to be decided again. */
  replaceFront(conflict: SyncConflict): void {
    if (this.items.length > 0) this.set([conflict, ...this.items.slice(1)]);
  }

  clear(): void {
    if (this.items.length > 0) this.set([]);
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(items: SyncConflict[]): void {
    this.items = items;
    for (const listener of this.listeners) listener(items);
  }
}
