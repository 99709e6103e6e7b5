import { isSystemField, MODULES } from '../../core';
import type { SyncConflict } from './queue';

export interface ConflictRow {
  cle: string;
  libelle: string;
  local: string;
  distant: string;
  differe: boolean;
}

function shown(record: Record<string, unknown>, cle: string): string {
  if (!Object.hasOwn(record, cle)) return '—';
  const value = record[cle];
  if (value === null || value === undefined) return '—';
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}

export function versionOf(record: Record<string, unknown>): number {
  const version = Number(record.version_enregistrement);
  return Number.isFinite(version) && record.version_enregistrement !== undefined ? version : 1;
}

export function moduleNameOf(table: string): string {
  return MODULES.find((m) => m.table === table)?.nom ?? table;
}

/** One row per business key of either side: the local record's keys first, then those only the other has. */
export function conflictRows(conflict: SyncConflict): ConflictRow[] {
  const module = MODULES.find((m) => m.table === conflict.table);
  const keys = [...Object.keys(conflict.local)];
  for (const key of Object.keys(conflict.distant)) if (!keys.includes(key)) keys.push(key);
  return keys
    .filter((cle) => !isSystemField(cle))
    .map((cle) => {
      const local = shown(conflict.local, cle);
      const distant = shown(conflict.distant, cle);
      const libelle = module?.champs.find((c) => c.cle === cle)?.libelle ?? cle;
      return { cle, libelle, local, distant, differe: local !== distant };
    });
}
