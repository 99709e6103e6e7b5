import { MODULES } from './catalogue';
import { randomUuid } from './crypto';
import { inTransaction, JOURNAL_STORE, META_STORE, readAllRecordsIn, readModuleTables } from './db';
import { appendAuditEntry } from './journal';
import { phase, phaseSync } from './phases';
import { adjustCountsIn, countChange, figuresOf, readCountsIn, setCountsIn } from './recordCounts';
import { applyTombstones, putInBatches, readTombstones } from './store';
import { mergeIncomingTable, resolvedVersion, type SyncConflict, type SyncRecord } from './syncMerge';
import type { Tombstone } from './tombstones';

/** The exchange file: every record but practice ones, and the deletion markers. */
export interface SyncPackage {
  version_format: 1;
  genere_le: string;
  tables: { [table: string]: unknown[] };
  tombstones: Tombstone[];
}

export const INVALID_PACKAGE_MESSAGE = 'Fichier de synchronisation invalide.';

export async function buildSyncPackage(now = new Date()): Promise<SyncPackage> {
  const [lists, tombstones] = await phase('read stores', () =>
    Promise.all([readModuleTables(MODULES.map((m) => m.table)), readTombstones()]),
  );
  const tables: SyncPackage['tables'] = {};
  MODULES.forEach((m, i) => {
    tables[m.table] = (lists[i] as { est_formation?: unknown }[]).filter((r) => r.est_formation !== true);
  });
  return { version_format: 1, genere_le: now.toISOString(), tables, tombstones };
}

export function syncPackageFileName(now = new Date()): string {
  return `sync-csc-${now.getTime()}.json`;
}

export interface ImportResult {
  ajoutes: number;
  remplaces: number;
  supprimes: number;
  conflits: SyncConflict[];
  /** Entries that cannot be records (no text id, not an object): left out. */
  ignores: number;
  /** A step failed: what came before it stays stored, the rest of the package was not read. */
  echec?: true;
}

function isIncomingRecord(value: unknown): value is SyncRecord {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const id = (value as { id?: unknown }).id;
  return typeof id === 'string' && id !== '';
}

function packageMembers(text: string): { tables: { [table: string]: unknown }; tombstones: unknown[] } | null {
  let parsed: unknown;
  try {
    parsed = phaseSync('parse', () => JSON.parse(text));
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
  const { tables, tombstones } = parsed as { tables?: unknown; tombstones?: unknown };
  const tablesOk = typeof tables === 'object' && tables !== null && !Array.isArray(tables);
  if (!tablesOk && !Array.isArray(tombstones)) return null;
  return {
    tables: tablesOk ? (tables as { [table: string]: unknown }) : {},
    tombstones: Array.isArray(tombstones) ? tombstones : [],
  };
}

/** Stores the module's new and newer records as they came, in one transaction. */
async function mergeModule(table: string, incoming: SyncRecord[]): Promise<{ ajoutes: number; remplaces: number; conflits: SyncConflict[] }> {
  return inTransaction([table, META_STORE], async (tx) => {
    const store = tx.objectStore(table);
    const [local, kept] = await Promise.all([
      phase('read local records', () => readAllRecordsIn(store) as Promise<SyncRecord[]>),
      readCountsIn(tx),
    ]);
    const { ajoutes, remplaces, conflits } = phaseSync('merge', () => mergeIncomingTable(local, incoming, table));
    const stored = [...ajoutes, ...remplaces];
    await phase('write records', () => putInBatches(store, stored));
    // Records came in without going through the counted writes: the table's count is set from what it now holds.
    if (stored.length > 0) await setCountsIn(tx, kept, figuresOf(table, storedAfter(local, stored)));
    return { ajoutes: ajoutes.length, remplaces: remplaces.length, conflits };
  });
}

/** The table's records once `stored` have been put over `local`. */
function storedAfter(local: readonly SyncRecord[], stored: readonly SyncRecord[]): SyncRecord[] {
  const byId = new Map(local.map((record) => [record.id, record]));
  for (const record of stored) byId.set(record.id, record);
  return [...byId.values()];
}

/**
 * Applies a package's deletion markers, then merges its records module by module.
 * Not atomic on purpose: what one step stored stays stored when a later one fails,
 * and the result then still carries the conflicts found and the journal says what was
 * stored (`echec` set). Returns null when the text is not a package.
 */
export async function importSyncPackage(text: string, user: string): Promise<ImportResult | null> {
  const members = packageMembers(text);
  if (!members) return null;
  const result: ImportResult = { ajoutes: 0, remplaces: 0, supprimes: 0, conflits: [], ignores: 0 };
  try {
    if (members.tombstones.length > 0) result.supprimes = await phase('tombstones', () => applyTombstones(members.tombstones, user));
    for (const module of MODULES) {
      const list = members.tables[module.table];
      if (!Array.isArray(list)) continue;
      const records = list.filter(isIncomingRecord);
      result.ignores += list.length - records.length;
      const merged = await phase('module transaction', () => mergeModule(module.table, records));
      result.ajoutes += merged.ajoutes;
      result.remplaces += merged.remplaces;
      result.conflits.push(...merged.conflits);
    }
  } catch {
    result.echec = true;
  }
  const details = `ajoutes=${result.ajoutes};remplaces=${result.remplaces};supprimes=${result.supprimes};conflits=${result.conflits.length};ignores=${result.ignores}`;
  await phase('journal', () => appendAuditEntry(user, 'IMPORT_PAQUET_SYNC', 'sync_locale', result.echec ? `${details};echec=1` : details));
  return result;
}

export function importMessage(result: ImportResult): string {
  const base = `Synchronisation : ${result.ajoutes} ajouté(s), ${result.remplaces} mis à jour, ${result.supprimes} supprimé(s), ${result.conflits.length} conflit(s) à arbitrer.`;
  return result.ignores > 0 ? `${base} ${result.ignores} élément(s) sans identifiant ignoré(s).` : base;
}

export function exportMessage(tombstones: number, serviceMessage: string): string {
  return `Paquet de synchronisation exporté (incluant ${tombstones} suppression(s)). ${serviceMessage}`;
}

export type PackageResolution =
  | { outcome: 'resolu'; version: number; message: string }
  /** The local record changed since the import: the conflict again, with the record as it now stands. */
  | { outcome: 'modifie'; conflict: SyncConflict };

/** The local record is still the one the conflict showed (a write always renews the operation id). */
export function sameRevision(current: { [cle: string]: unknown }, shown: { [cle: string]: unknown }): boolean {
  return current.op_uuid === shown.op_uuid && current.version_enregistrement === shown.version_enregistrement;
}

/**
 * Keeps one side of a package conflict on the main device, from the record as it stands
 * when the choice is made: stored above both versions with a fresh operation id, and
 * journaled in the same transaction. A record changed since the import is not written
 * over: the conflict comes back with it. A record deleted since stays deleted when the
 * local side is kept.
 */
export async function resolvePackageConflict(
  conflict: SyncConflict,
  choice: 'local' | 'distant',
  user: string,
  now = new Date(),
): Promise<PackageResolution> {
  const version = resolvedVersion(conflict);
  const action = choice === 'local' ? 'CONFLIT_RESOLU_LOCAL' : 'CONFLIT_RESOLU_DISTANT';
  const changed = await inTransaction([conflict.table, JOURNAL_STORE, META_STORE], async (tx) => {
    const store = tx.objectStore(conflict.table);
    const current = (await store.get(conflict.id)) as SyncRecord | undefined;
    if (current && !sameRevision(current, conflict.local)) return current;
    const keepDeletion = !current && choice === 'local';
    if (!keepDeletion) {
      const kept = {
        ...(choice === 'local' ? conflict.local : conflict.distant),
        id: conflict.id,
        version_enregistrement: version,
        op_uuid: randomUuid(),
        modifie_le: now.toISOString(),
      };
      await store.put(kept);
      await adjustCountsIn(tx, await readCountsIn(tx), countChange(conflict.table, [current], [kept]));
    }
    const details = keepDeletion ? `version=${version};suppression_conservee=1` : `version=${version}`;
    await appendAuditEntry(user, action, `${conflict.table}:${conflict.id}`, details, tx);
    return null;
  });
  if (changed) return { outcome: 'modifie', conflict: { ...conflict, local: changed } };
  const shown = choice === 'local' ? 'version locale conservée' : 'version distante appliquée';
  return { outcome: 'resolu', version, message: `Conflit résolu sur ${conflict.id.slice(0, 10)} (${shown}).` };
}
