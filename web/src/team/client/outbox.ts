// The rules of the offline queue, as pure functions over its stored content.
//
// A queued change belongs to the account that made it and is only sent in that account's
// session. The changes of one record go out one after the other, each based on the version
// the server gave for the one before: a change queued behind another of the same record is
// marked `suite` until that one is answered, and is never posted with a version the server
// did not hand out. While a record has a conflict waiting for its author, its later changes
// stay on the device with it.

import type { QueuedChange } from './api';
import type { JsonObject } from './http';
import type { StoredConflict } from './storage';

/**
 * Queued changes in flight at once. The server writes its state file before each answer, and
 * answers to changes posted together share that write; a few stay well within a device's
 * share of the server's connections.
 */
export const CHANGES_IN_FLIGHT = 4;

export const recordIdOf = (change: QueuedChange): string => String(change.record?.id ?? change.id ?? '');

export const recordKey = (change: { table: string }, id: string): string => `${change.table} ${id}`;

const keyOf = (change: QueuedChange): string => recordKey(change, recordIdOf(change));

/** Who made a change: a change queued by an older page, without author, goes with the next session. */
export const ownedBy = (change: QueuedChange, author: string): boolean =>
  change.auteur === undefined || change.auteur === author;

export function authorOf(compte: JsonObject | null): string {
  return typeof compte?.identifiant === 'string' ? compte.identifiant : '';
}

const conflictKeys = (conflicts: readonly StoredConflict[], author: string): Set<string> =>
  new Set(conflicts.filter((c) => c.auteur === author).map((c) => recordKey(c, c.id)));

/** True when the change must wait behind an earlier change of its record or a conflict. */
export function mustWait(queue: readonly QueuedChange[], conflicts: readonly StoredConflict[], change: QueuedChange, author: string): boolean {
  const key = keyOf(change);
  return conflictKeys(conflicts, author).has(key) || queue.some((c) => ownedBy(c, author) && keyOf(c) === key);
}

/** Appends a change; behind an earlier change of its record or a conflict it waits for its base. */
export function enqueue(queue: readonly QueuedChange[], conflicts: readonly StoredConflict[], change: QueuedChange): QueuedChange[] {
  const rest = queue.filter((c) => c.op_uuid !== change.op_uuid);
  const waiting = mustWait(rest, conflicts, change, change.auteur ?? '');
  return [...rest, waiting ? { ...change, suite: true } : change];
}

/**
 * The author's changes that can be posted now: the first change of each record that has no
 * conflict and is not already in flight, at most `CHANGES_IN_FLIGHT`, in queue order.
 */
export function nextBatch(
  queue: readonly QueuedChange[],
  conflicts: readonly StoredConflict[],
  author: string,
  inFlight: ReadonlySet<string>,
): QueuedChange[] {
  const seen = conflictKeys(conflicts, author);
  const batch: QueuedChange[] = [];
  for (const change of queue) {
    if (!ownedBy(change, author)) continue;
    const key = keyOf(change);
    if (seen.has(key)) continue;
    seen.add(key);
    if (change.suite || inFlight.has(change.op_uuid)) continue;
    batch.push(change);
    if (batch.length === CHANGES_IN_FLIGHT) break;
  }
  return batch;
}

/** The version the server gave a change it accepted. */
export function acceptedVersion(change: QueuedChange, answered: JsonObject | undefined): number | undefined {
  const version = answered?.version_enregistrement;
  if (typeof version === 'number' && Number.isInteger(version)) return version;
  // Accepted without force from a version the server gave, nobody else had written since.
  if (change.base_version !== undefined && !change.force) return change.base_version + 1;
  return change.type === 'upsert' && change.base_version === undefined ? 1 : undefined;
}

/** The operation that wrote the version the server kept for a change it accepted. */
export function acceptedOperation(change: QueuedChange, answered: JsonObject | undefined): string {
  const operation = answered?.op_uuid;
  return typeof operation === 'string' && operation ? operation : change.op_uuid;
}

/**
 * Takes an answered change out of the queue; the next change of its record now has its base:
 * the version the server gave (accepted) or the one the answered change started from (refused),
 * with the operation that wrote it when known.
 */
export function settle(
  queue: readonly QueuedChange[],
  change: QueuedChange,
  nextBase: number | undefined,
  nextOperation?: string,
): QueuedChange[] {
  const rest = queue.filter((c) => c.op_uuid !== change.op_uuid);
  const key = keyOf(change);
  const next = rest.find((c) => ownedBy(c, change.auteur ?? '') && keyOf(c) === key);
  if (!next) return rest;
  return rest.map((c) => {
    if (c !== next) return c;
    const { suite: _suite, ...ready } = c;
    if (nextBase === undefined) return ready;
    const { base_op_uuid: _seen, ...rebased } = ready;
    return { ...rebased, base_version: nextBase, ...(nextOperation ? { base_op_uuid: nextOperation } : {}) };
  });
}

/** The author's queued changes of a record, oldest first. */
export function changesOf(queue: readonly QueuedChange[], table: string, id: string, author: string): QueuedChange[] {
  const key = recordKey({ table }, id);
  return queue.filter((c) => ownedBy(c, author) && keyOf(c) === key);
}

/** Everything but the author's changes of one record. */
export function withoutRecord(queue: readonly QueuedChange[], table: string, id: string, author: string): QueuedChange[] {
  const key = recordKey({ table }, id);
  return queue.filter((c) => !(ownedBy(c, author) && keyOf(c) === key));
}

/**
 * What the author sees laid over the server's tables: the version each of their conflicts
 * holds as theirs, then their queued changes. A record in conflict shows the author's own
 * version until they choose, so an edit made meanwhile is built on it, not on the other side.
 */
export function pendingOf(queue: readonly QueuedChange[], conflicts: readonly StoredConflict[], author: string): QueuedChange[] {
  const held: QueuedChange[] = conflicts
    .filter((c) => c.auteur === author)
    .map((c) =>
      c.suppression
        ? { op_uuid: `conflit ${c.table} ${c.id}`, type: 'delete', table: c.table, id: c.id, cree_le: '' }
        : { op_uuid: `conflit ${c.table} ${c.id}`, type: 'upsert', table: c.table, record: c.local, cree_le: '' },
    );
  return [...held, ...queue.filter((c) => ownedBy(c, author))];
}

/** What the author's latest edit of a conflicting record makes of it: the version "mine" stands for. */
export function latestLocal(queue: readonly QueuedChange[], conflict: StoredConflict): JsonObject | null {
  const last = changesOf(queue, conflict.table, conflict.id, conflict.auteur).at(-1);
  if (!last) return conflict.local;
  return last.type === 'delete' ? null : (last.record ?? conflict.local);
}
