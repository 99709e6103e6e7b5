import type { ModuleSchema, RecordValues } from '../core';
import { compareLatestFirst, inMode, listOrder, sortedRecords, sortEntries, type SortChoice } from './listing';
import { nextTask, sortInSlices } from './slicedSort';

/**
 * A module's records as last read, latest change first, with the sorts already
 * made of them: a list shown again, or sorted again on a column sorted before,
 * costs no new sort. It is never changed; a change makes a new one.
 */
export interface KeptList {
  readonly records: readonly RecordValues[];
  /** Filled as sorts are asked for; every sort of the list stays true to `records`. */
  readonly sorts: Map<string, { by: SortChoice; rows: readonly RecordValues[] }>;
}

/** A stored record's new state: the record, or nothing when it is no longer stored. */
export interface RecordChange {
  id: string;
  record: RecordValues | undefined;
}

/** Past this many changed records, a whole new read and sort costs about as much as placing each. */
export const MOST_PLACED = 200;

export function keptList(latestFirst: readonly RecordValues[]): KeptList {
  return { records: latestFirst, sorts: new Map() };
}

const sortName = (by: SortChoice) => `${by.triColonne}|${by.triSens}`;

/** The records in the order of `by`, sorted once per list and sort. */
export function sortedRows(module: ModuleSchema, list: KeptList, by: SortChoice): readonly RecordValues[] {
  if (!by.triColonne) return list.records;
  const name = sortName(by);
  const kept = list.sorts.get(name);
  if (kept) return kept.rows;
  const rows = sortedRecords(module, list.records, by);
  list.sorts.set(name, { by: { triColonne: by.triColonne, triSens: by.triSens }, rows });
  return rows;
}

/** Makes the sort `by` of the list ahead, a slice at a time, so that showing it sorted holds the page no more. */
export async function sortAhead(module: ModuleSchema, list: KeptList, by: SortChoice, pause = nextTask): Promise<void> {
  const name = sortName(by);
  if (!by.triColonne || list.sorts.has(name)) return;
  const { entries, order } = sortEntries(module, list.records, by);
  const rows = (await sortInSlices(entries, order, pause)).map((entry) => entry.record);
  if (!list.sorts.has(name)) list.sorts.set(name, { by: { triColonne: by.triColonne, triSens: by.triSens }, rows });
}

/** The first place in `rows`, ordered by `order`, whose record does not come before `record`. */
export function placeOf(
  rows: readonly RecordValues[],
  record: RecordValues,
  order: (a: RecordValues, b: RecordValues) => number,
): number {
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (order(rows[middle]!, record) < 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

function replaced(
  rows: readonly RecordValues[],
  gone: readonly RecordValues[],
  added: readonly RecordValues[],
  order: (a: RecordValues, b: RecordValues) => number,
): RecordValues[] {
  const next = rows.slice();
  for (const record of gone) {
    const at = placeOf(next, record, order);
    if (next[at] === record) next.splice(at, 1);
  }
  for (const record of added) next.splice(placeOf(next, record, order), 0, record);
  return next;
}

/**
 * The list after these records changed, each taken out of every kept order and
 * put back where a whole new sort would put it; null past `MOST_PLACED` changes.
 */
export function withChanges(
  module: ModuleSchema,
  list: KeptList,
  changes: readonly RecordChange[],
  practice: boolean,
): KeptList | null {
  if (changes.length > MOST_PLACED) return null;
  const changed = new Set(changes.map((change) => change.id));
  const gone = list.records.filter((record) => changed.has(String(record.id)));
  const added = changes.flatMap(({ record }) => (record && inMode(record, practice) ? [record] : []));
  const sorts: KeptList['sorts'] = new Map();
  for (const [name, { by, rows }] of list.sorts) {
    sorts.set(name, { by, rows: replaced(rows, gone, added, listOrder(module, by)) });
  }
  return { records: replaced(list.records, gone, added, compareLatestFirst), sorts };
}
