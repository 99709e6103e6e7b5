// What a phone keeps for a person between sessions: the conflicts waiting for their choice
// and the refusals waiting to be read. Everything goes through the device's storage, so
// every tab and every later session sees the same lists.

import { randomUuid } from '../../core';
import type { QueuedChange } from './api';
import type { JsonObject } from './http';
import { changesOf, latestLocal, recordIdOf, recordKey, withoutRecord } from './outbox';
import type { ClientStorage, Refusal, StoredConflict } from './storage';

const sameRecord = (a: StoredConflict, author: string, table: string, id: string): boolean =>
  a.auteur === author && a.table === table && a.id === id;

/** Whether the author's conflict on this record still waits for their choice. */
export function conflictWaits(storage: ClientStorage, table: string, id: string, author: string): boolean {
  return storage.readConflicts().some((c) => sameRecord(c, author, table, id));
}

/** The author's conflict on the change's record, if one waits. */
export function conflictOf(conflicts: readonly StoredConflict[], change: QueuedChange): StoredConflict | undefined {
  const key = recordKey(change, recordIdOf(change));
  return conflicts.find((c) => c.auteur === change.auteur && recordKey(c, c.id) === key);
}

/**
 * A change the server answered 409: it leaves the queue and becomes the record's conflict.
 * Edits of the record saved after it stay queued with the conflict; "mine" is the latest.
 */
export function keepConflict(storage: ClientStorage, change: QueuedChange, current: JsonObject | undefined, author: string): StoredConflict {
  const id = recordIdOf(change);
  const queue = storage.updateQueue((list) => list.filter((c) => c.op_uuid !== change.op_uuid));
  const later = changesOf(queue, change.table, id, author).filter((c) => c.record);
  const conflict: StoredConflict = {
    id,
    table: change.table,
    local: later.at(-1)?.record ?? change.record ?? { id },
    distant: current ?? { id },
    source: 'wifi',
    auteur: author,
    ...(change.type === 'delete' ? { suppression: true } : {}),
  };
  storage.updateConflicts((list) => [...list.filter((c) => !sameRecord(c, author, change.table, id)), conflict]);
  return conflict;
}

/** A new edit joined the record's conflict: the conflict now shows it as "mine". */
export function refreshConflict(storage: ClientStorage, conflict: StoredConflict): StoredConflict {
  const local = latestLocal(storage.readQueue(), conflict);
  const shown = { ...conflict, local: local ?? conflict.local };
  storage.updateConflicts((list) => list.map((c) => (sameRecord(c, conflict.auteur, conflict.table, conflict.id) ? shown : c)));
  return shown;
}

export function keepRefusal(storage: ClientStorage, change: QueuedChange, erreur: string, author: string): void {
  const refusal: Refusal = {
    op_uuid: change.op_uuid,
    auteur: author,
    type: change.type,
    table: change.table,
    id: recordIdOf(change),
    record: change.record,
    erreur,
    le: new Date().toISOString(),
  };
  storage.updateRefusals((list) => [...list.filter((r) => r.op_uuid !== change.op_uuid), refusal]);
}

/**
 * The author's choice in a conflict settles the record's queued changes: "theirs" drops
 * them; "mine" replaces them by one change forced over the version the author saw, which
 * waits in the queue until the server has it. False when no such conflict waits.
 */
export function chooseSide(storage: ClientStorage, table: string, id: string, author: string, choice: 'local' | 'distant'): boolean {
  const stored = storage.readConflicts().find((c) => sameRecord(c, author, table, id));
  if (!stored) return false;
  const queue = storage.readQueue();
  const later = changesOf(queue, table, id, author);
  const forced = choice === 'local' ? forcedChange(stored, later.length > 0 ? latestLocal(queue, stored) : stored.local) : null;
  storage.updateQueue((list) => {
    const rest = withoutRecord(list, table, id, author);
    return forced ? [...rest, forced] : rest;
  });
  storage.updateConflicts((list) => list.filter((c) => !sameRecord(c, author, table, id)));
  return true;
}

function forcedChange(conflict: StoredConflict, local: JsonObject | null): QueuedChange {
  // The version chosen against, named by the operation that wrote it: if another was
  // written since, the server shows the conflict again instead of losing that one.
  const over = conflict.distant.op_uuid;
  const base = {
    op_uuid: randomUuid(),
    table: conflict.table,
    cree_le: new Date().toISOString(),
    auteur: conflict.auteur,
    force: true,
    ...(typeof over === 'string' && over ? { base_op_uuid: over } : {}),
  };
  if (local === null || (conflict.suppression && local === conflict.local)) {
    return { ...base, type: 'delete', id: conflict.id };
  }
  const version = Number(conflict.distant.version_enregistrement);
  return {
    ...base,
    type: 'upsert',
    record: local,
    base_version: Number.isInteger(version) && version >= 0 ? version : undefined,
  };
}
