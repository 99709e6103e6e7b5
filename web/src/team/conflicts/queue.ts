import type { SyncConflict } from '../../core';

export type { SyncConflict };

export type ConflictChoice = 'local' | 'distant';

type Listener = (queue: readonly SyncConflict[]) => void;

const keyOf = (c: SyncConflict): string => `${c.source} ${c.table} ${c.id}`;

/**
 * The conflicts waiting for a choice, in arrival order, one per record and source. Only a
 * choice takes a conflict out: postponing hides the dialog and keeps every conflict.
 */
export class ConflictQueue {
  private items: SyncConflict[] = [];
  private listeners = new Set<Listener>();
  private hidden = false;

  get list(): readonly SyncConflict[] {
    return this.items;
  }

  /** True after "Reporter" until a new conflict arrives or the person asks to see them again. */
  get postponed(): boolean {
    return this.hidden;
  }

  /** Adds a batch behind those waiting; a record already waiting gets its newer versions in place. */
  add(conflicts: readonly SyncConflict[]): void {
    if (conflicts.length === 0) return;
    const items = [...this.items];
    let arrived = false;
    for (const conflict of conflicts) {
      const at = items.findIndex((c) => keyOf(c) === keyOf(conflict));
      if (at >= 0) items[at] = conflict;
      else {
        items.push(conflict);
        arrived = true;
      }
    }
    if (arrived) this.hidden = false;
    this.set(items);
  }

  /** Removes the conflict at the front, once it is resolved. */
  shift(): void {
    this.set(this.items.slice(1));
  }

  /** Removes a resolved conflict, wherever it stands now. */
  remove(conflict: SyncConflict): void {
    this.set(this.items.filter((c) => keyOf(c) !== keyOf(conflict)));
  }

  /** Takes a source's conflicts off the screen (they stay wherever that source keeps them). */
  withdraw(source: SyncConflict['source']): void {
    if (this.items.some((c) => c.source === source)) this.set(this.items.filter((c) => c.source !== source));
  }

  postpone(): void {
    this.hidden = true;
    this.set(this.items);
  }

  reopen(): void {
    this.hidden = false;
    this.set(this.items);
  }

  /** Puts a newer version of the front conflict in its place, to be decided again. */
  replaceFront(conflict: SyncConflict): void {
    if (this.items.length > 0) this.set([conflict, ...this.items.slice(1)]);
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
