/** Two versions of one record that differ: the user keeps one of them. */
export interface SyncConflict {
  table: string;
  id: string;
  local: { [cle: string]: unknown };
  distant: { [cle: string]: unknown };
  /** "wifi" for a refused change of a collaborator's device, "paquet" for an exchange package. */
  source: 'wifi' | 'paquet';
}

export type SyncRecord = { [cle: string]: unknown; id: string };

export interface MergeResult {
  /** Incoming records with no local record of the same id. */
  ajoutes: SyncRecord[];
  /** Incoming records with a higher version than the local one. */
  remplaces: SyncRecord[];
  conflits: SyncConflict[];
}

// Fields every write renews: two copies that differ only there hold the same content.
const IGNORED_IN_COMPARISON = new Set(['modifie_le', 'op_uuid']);

function versionOf(record: SyncRecord): number | undefined {
  const value = record.version_enregistrement;
  if (value === undefined || value === null) return undefined;
  const n = Number(value);
  return Number.isFinite(n) ? n : undefined;
}

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

function sameContent(a: SyncRecord, b: SyncRecord): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const key of keys) {
    if (IGNORED_IN_COMPARISON.has(key)) continue;
    if (Object.hasOwn(a, key) !== Object.hasOwn(b, key)) return false;
    if (!sameValue(a[key], b[key])) return false;
  }
  return true;
}

/**
 * Sorts incoming records against the local ones by id and version: new ones are added,
 * higher versions replace, equal versions with a different content are conflicts, and
 * the rest (older, identical, a version missing on one side only) is left alone.
 */
export function mergeIncomingTable(
  local: readonly SyncRecord[],
  incoming: readonly SyncRecord[],
  table: string,
): MergeResult {
  const byId = new Map(local.map((record) => [record.id, record]));
  const result: MergeResult = { ajoutes: [], remplaces: [], conflits: [] };
  for (const record of incoming) {
    const mine = byId.get(record.id);
    if (!mine) {
      result.ajoutes.push(record);
      continue;
    }
    const theirs = versionOf(record);
    const ours = versionOf(mine);
    if (theirs !== undefined && ours !== undefined && theirs > ours) {
      result.remplaces.push(record);
    } else if (theirs === ours && !sameContent(mine, record)) {
      result.conflits.push({ table, id: record.id, local: mine, distant: record, source: 'paquet' });
    }
  }
  return result;
}

/** The version a resolved conflict is stored with: one above the greater side, a missing one counting as 1. */
export function resolvedVersion(conflict: SyncConflict): number {
  const side = (record: { [cle: string]: unknown }) => {
    const n = Number(record.version_enregistrement);
    return record.version_enregistrement === undefined || !Number.isFinite(n) ? 1 : n;
  };
  return Math.max(side(conflict.local), side(conflict.distant)) + 1;
}
