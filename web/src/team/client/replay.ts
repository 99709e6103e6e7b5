import { MODULES } from '../../core';
import type { QueuedChange } from './api';
import type { JsonObject } from './http';

export type SnapshotTables = Record<string, JsonObject[]>;

/** Applies queued changes to the tables, in order: what the collaborator sees before the server has them. */
export function replayQueue(tables: SnapshotTables, queue: readonly QueuedChange[]): SnapshotTables {
  const out: SnapshotTables = { ...tables };
  for (const change of queue) {
    const list = out[change.table];
    if (!list) continue;
    if (change.type === 'upsert' && change.record) {
      const id = change.record.id;
      const index = list.findIndex((r) => r.id === id);
      out[change.table] = index < 0 ? [change.record, ...list] : list.map((r, i) => (i === index ? change.record! : r));
    } else if (change.type === 'delete' && change.id !== undefined) {
      out[change.table] = list.filter((r) => r.id !== change.id);
    }
  }
  return out;
}

/** One list per module of the catalogue, taken from the server's answer (empty when absent). */
export function moduleTables(answer: Record<string, unknown>): SnapshotTables {
  const tables: SnapshotTables = {};
  for (const module of MODULES) {
    const list = answer[module.table];
    tables[module.table] = Array.isArray(list)
      ? (list.filter((r) => r && typeof r === 'object') as JsonObject[])
      : [];
  }
  return tables;
}

/**
 * The tables after a changes-only answer: changed records replace those with their id or
 * join the end of their list (as on the server), records gone leave. Modules the answer
 * does not name keep their list as it is.
 */
export function applyDelta(tables: SnapshotTables, changed: Record<string, unknown>, gone: readonly unknown[]): SnapshotTables {
  const removed = new Map<string, Set<unknown>>();
  for (const key of gone) {
    if (!key || typeof key !== 'object') continue;
    const { table, id } = key as { table?: unknown; id?: unknown };
    if (typeof table !== 'string') continue;
    if (!removed.has(table)) removed.set(table, new Set());
    removed.get(table)!.add(id);
  }
  const out: SnapshotTables = { ...tables };
  for (const module of MODULES) {
    const list = changed[module.table];
    const records = Array.isArray(list) ? (list.filter((r) => r && typeof r === 'object') as JsonObject[]) : [];
    const leaving = removed.get(module.table);
    if (records.length === 0 && !leaving) continue;
    out[module.table] = records.length + (leaving?.size ?? 0) <= FEW_CHANGES
      ? withFewChanges(out[module.table] ?? [], records, leaving)
      : withChanges(out[module.table] ?? [], records, leaving);
  }
  return out;
}

// A refresh usually brings a record or two: looking each up in the copied list costs far
// less than a lookup for each of a hundred thousand records.
const FEW_CHANGES = 32;

function withFewChanges(list: readonly JsonObject[], records: readonly JsonObject[], leaving: Set<unknown> | undefined): JsonObject[] {
  const next = leaving ? list.filter((r) => !leaving.has(r.id)) : list.slice();
  for (const record of records) {
    const at = next.findIndex((r) => r.id === record.id);
    if (at < 0) next.push(record);
    else next[at] = record;
  }
  return next;
}

function withChanges(list: readonly JsonObject[], records: readonly JsonObject[], leaving: Set<unknown> | undefined): JsonObject[] {
  const incoming = new Map(records.map((r) => [r.id, r]));
  const kept: JsonObject[] = [];
  for (const record of list) {
    if (leaving?.has(record.id)) continue;
    const newer = incoming.get(record.id);
    if (newer) incoming.delete(record.id);
    kept.push(newer ?? record);
  }
  kept.push(...incoming.values());
  return kept;
}

/** Records per module id, for the dashboard of a collaborator's device. */
export function countTables(tables: SnapshotTables): Record<string, number> {
  return Object.fromEntries(
    MODULES.map((m) => [m.id, (tables[m.table] ?? []).filter((r) => r.est_formation !== true).length]),
  );
}
