// Replacing a table's records by a restored list while writing only what
// changes: in this web view each stored record costs a round trip to the
// database, and a restore usually brings back mostly what the device holds.

export type StoredRow = { readonly id: string };

/** The writes that leave a table holding exactly the given rows. */
export interface ReplacementPlan {
  /** Empty the table first: cheaper than deleting most of it one record at a time. */
  clear: boolean;
  /** Ids of stored records the rows do not hold. */
  deletes: string[];
  /** Rows to store: all of them after a clear, else the new and the changed ones. */
  puts: StoredRow[];
}

/** One row per id, the last one given, as storing them in order would leave. */
export function latestById<R extends StoredRow>(rows: readonly R[]): R[] {
  const byId = new Map<string, R>();
  for (const row of rows) byId.set(row.id, row);
  return [...byId.values()];
}

function isPlainObject(value: object): boolean {
  const prototype = Object.getPrototypeOf(value) as unknown;
  return prototype === Object.prototype || prototype === null;
}

/**
 * Whether two values are the same JSON value, members in the same order. A
 * value JSON cannot hold (undefined, a date, a map) never counts as the same:
 * the record holding it is then written again, as a full replacement would.
 */
export function sameJsonValue(a: unknown, b: unknown): boolean {
  if (typeof a !== 'object' || a === null || typeof b !== 'object' || b === null) {
    return a !== undefined && Object.is(a, b);
  }
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!sameJsonValue(a[i], b[i])) return false;
    return true;
  }
  if (!isPlainObject(a) || !isPlainObject(b)) return false;
  const keys = Object.keys(a);
  const otherKeys = Object.keys(b);
  if (keys.length !== otherKeys.length) return false;
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i]!;
    if (key !== otherKeys[i]) return false;
    if (!sameJsonValue((a as { [k: string]: unknown })[key], (b as { [k: string]: unknown })[key])) return false;
  }
  return true;
}

export function replacementPlan(stored: readonly StoredRow[], rows: readonly StoredRow[]): ReplacementPlan {
  const wanted = latestById(rows);
  const wantedIds = new Set(wanted.map((row) => row.id));
  const storedById = new Map(stored.map((record) => [record.id, record]));
  const deletes = stored.filter((record) => !wantedIds.has(record.id)).map((record) => record.id);
  const changed = wanted.filter((row) => !sameJsonValue(storedById.get(row.id), row));
  const unchanged = wanted.length - changed.length;
  if (deletes.length > unchanged) return { clear: true, deletes: [], puts: wanted };
  return { clear: false, deletes, puts: changed };
}
