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

/** Records per module id, for the dashboard of a collaborator's device. */
export function countTables(tables: SnapshotTables): Record<string, number> {
  return Object.fromEntries(
    MODULES.map((m) => [m.id, (tables[m.table] ?? []).filter((r) => r.est_formation !== true).length]),
  );
}
