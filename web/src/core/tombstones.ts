/** A deletion marker that carries a deletion to other devices. */
export interface Tombstone {
  table: string;
  id: string;
  deleted_at: string;
  deleted_by: string;
}

export const TOMBSTONES_KEY = 'tombstones_sync';
export const MAX_TOMBSTONES = 2000;

export function isTombstone(value: unknown): value is Tombstone {
  if (typeof value !== 'object' || value === null) return false;
  const { table, id } = value as { table?: unknown; id?: unknown };
  return typeof table === 'string' && typeof id === 'string';
}

/**
 * The stored list as tombstones: a value that is not a list counts as empty,
 * and entries that cannot name a record are dropped rather than handed on.
 */
export function tombstonesFrom(stored: unknown): Tombstone[] {
  return Array.isArray(stored) ? stored.filter(isTombstone) : [];
}

/**
 * Merges `incoming` into `kept`: one entry per (table, id), an incoming entry
 * replacing a kept one in place and new pairs appended, then only the last
 * 2000 of that order.
 */
export function mergeTombstoneLists(
  kept: readonly Tombstone[],
  incoming: readonly Tombstone[],
): Tombstone[] {
  const byPair = new Map<string, Tombstone>();
  for (const tombstone of [...kept, ...incoming]) {
    byPair.set(`${tombstone.table}|${tombstone.id}`, tombstone);
  }
  return [...byPair.values()].slice(-MAX_TOMBSTONES);
}

/** The list without the marker of one record, or null when it holds none. */
export function withoutTombstone(
  list: readonly Tombstone[],
  table: string,
  id: string,
): Tombstone[] | null {
  const remaining = list.filter((t) => t.table !== table || t.id !== id);
  return remaining.length === list.length ? null : remaining;
}
