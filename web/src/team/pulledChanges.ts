import {
  appendAuditEntry,
  deleteRecords,
  getDatabase,
  inTransaction,
  isModuleTable,
  META_STORE,
  readTombstones,
  writeRecord,
  type Record as StoredRecord,
  type SyncConflict,
  type Tombstone,
} from '../core';

/** Pulled changes whose application failed, kept until a later exchange applies them. */
export const RETRY_KEY = 'mutations_wifi_a_reessayer';
/** Operation ids of the pulled changes already dealt with, newest last: one handed over again is not applied twice. */
export const HANDLED_KEY = 'mutations_wifi_traitees';
export const MAX_HANDLED = 5000;
/** Pulled changes made from an older version than this page holds: kept until the owner chooses. */
export const OWNER_CONFLICTS_KEY = 'conflits_wifi_maitre';
export const DEFAULT_AUTHOR = 'collab_wifi';

export type Change = Record<string, unknown>;

/** A conflict of the main device: a collaborator's change and the version this page holds. */
export interface OwnerConflict extends SyncConflict {
  /** The collaborator who made the change, and its operation id. */
  auteur: string;
  op_uuid: string;
  /** The operation whose version the change was made from, when the server named it. */
  base_op_uuid?: string;
}

/** A deleted side of a conflict: the record as gone, with who deleted it and when. */
export interface DeletedSide {
  [cle: string]: unknown;
  id: string;
  supprime: true;
}

export interface AppliedPull {
  /** Changes written into the store. */
  applied: number;
  /** Changes still waiting in the retry list, in order. */
  waiting: Change[];
  /** Conflicts found in this pull. */
  conflicts: OwnerConflict[];
}

type Verdict = { kind: 'applied' | 'done' | 'retry' | 'skipped' } | { kind: 'conflict'; conflict: OwnerConflict };

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function recordOf(change: Change): Change | null {
  const record = change.record;
  return record && typeof record === 'object' ? (record as Change) : null;
}

function recordIdOf(change: Change): string {
  return change.type === 'delete' ? text(change.id) : text(recordOf(change)?.id);
}

function versionOf(record: Change): number {
  const version = Number(record.version_enregistrement);
  return Number.isFinite(version) && version >= 1 ? version : 1;
}

/**
 * Whether a change was made from an older version than the one this page holds. The
 * server names what the change replaced on its side (`base_version`, and `base_op_uuid`
 * when that version had an operation id); a server that names nothing is trusted.
 */
export function metsNewerLocal(change: Change, local: Change | undefined, deletedHere: boolean): boolean {
  if (typeof change.base_version !== 'number') return false;
  if (!local) return deletedHere && change.base_version > 0;
  const baseOperation = text(change.base_op_uuid);
  if (baseOperation) return local.op_uuid !== baseOperation;
  return versionOf(local) > change.base_version;
}

function deletedSide(id: string, tombstone: Partial<Tombstone> | undefined, change?: Change): DeletedSide {
  return {
    id,
    supprime: true,
    deleted_by: tombstone?.deleted_by ?? text(change?.utilisateur),
    deleted_at: tombstone?.deleted_at ?? text(change?.deleted_at),
  };
}

async function readStored(table: string, id: string): Promise<StoredRecord | undefined> {
  return (await (await getDatabase()).get(table, id)) as StoredRecord | undefined;
}

async function applyOne(change: Change, handled: ReadonlySet<string>): Promise<Verdict> {
  const table = text(change.table);
  const author = text(change.utilisateur) || DEFAULT_AUTHOR;
  const operation = text(change.op_uuid);
  const record = recordOf(change);
  const id = recordIdOf(change);
  const isUpsert = change.type === 'upsert' && !!table && !!record;
  const isDelete = change.type === 'delete' && !!table && !!id;
  if (!isUpsert && !isDelete) return { kind: 'skipped' };
  if (operation && handled.has(operation)) return { kind: 'done' };
  if (!isModuleTable(table)) {
    // Nothing outside the five module tables is ever written from a collaborator; the
    // journal keeps a trace so that the change is accounted for, not silently lost.
    await appendAuditEntry(author, 'MUTATION_WIFI_IGNOREE', table, `op=${operation}`);
    return { kind: 'skipped' };
  }
  const [local, tombstones] = await Promise.all([id ? readStored(table, id) : undefined, readTombstones()]);
  const tombstone = tombstones.find((t) => t.table === table && t.id === id);
  if (isDelete && !local && tombstone) return { kind: 'done' };
  if (isUpsert && local && local.op_uuid === operation) return { kind: 'done' };
  if (metsNewerLocal(change, local, !local && !!tombstone)) {
    const distant = isDelete
      ? deletedSide(id, undefined, change)
      : { ...record, est_exemple: local?.est_exemple === true, est_formation: false };
    const conflict: OwnerConflict = {
      table,
      id,
      local: local ?? deletedSide(id, tombstone),
      distant,
      source: 'wifi',
      auteur: author,
      op_uuid: operation,
      ...(text(change.base_op_uuid) ? { base_op_uuid: text(change.base_op_uuid) } : {}),
    };
    return { kind: 'conflict', conflict };
  }
  if (isDelete) {
    await deleteRecords(table, [id], author);
  } else {
    // A device cannot say whether a record is a sample or a practice one: the stored
    // record does (a new one is neither).
    const values = { ...record, est_exemple: local?.est_exemple === true };
    await writeRecord(table, values, author, local?.est_formation === true);
  }
  return { kind: 'applied' };
}

async function readList(key: string): Promise<unknown[]> {
  const row = (await (await getDatabase()).get(META_STORE, key)) as { valeur?: unknown } | undefined;
  return Array.isArray(row?.valeur) ? row.valeur : [];
}

/**
 * The waiting conflicts with new ones behind them. A change made from the version another
 * waiting conflict holds as the collaborator's continues that line: its conflict takes the
 * other's place, so the owner compares their version with the collaborator's latest once.
 */
export function withConflicts(waiting: readonly OwnerConflict[], found: readonly OwnerConflict[]): OwnerConflict[] {
  let list = [...waiting];
  for (const conflict of found) {
    list = list.filter((c) => !(c.table === conflict.table && c.id === conflict.id && c.op_uuid === conflict.base_op_uuid));
    list.push(conflict);
  }
  return list;
}

/** The retry list, the handled ids and the conflicts, written together once the pull is dealt with. */
async function storeOutcome(waiting: Change[], handledNow: string[], conflicts: OwnerConflict[]): Promise<void> {
  await inTransaction([META_STORE], async (tx) => {
    const store = tx.objectStore(META_STORE);
    const rows = (await Promise.all([store.get(HANDLED_KEY), store.get(OWNER_CONFLICTS_KEY)])) as Array<
      { valeur?: unknown } | undefined
    >;
    const listed = (row: { valeur?: unknown } | undefined) => (Array.isArray(row?.valeur) ? row.valeur : []);
    const handled = [...listed(rows[0]), ...handledNow].slice(-MAX_HANDLED);
    await Promise.all([
      store.put({ cle: RETRY_KEY, valeur: waiting }),
      store.put({ cle: HANDLED_KEY, valeur: handled }),
      conflicts.length > 0
        ? store.put({ cle: OWNER_CONFLICTS_KEY, valeur: withConflicts(listed(rows[1]) as OwnerConflict[], conflicts) })
        : undefined,
    ]);
  });
}

/**
 * Applies every change in order: each one is applied, kept for the next exchange, kept as
 * a conflict for the owner, or skipped with a journal entry; one failure never holds back
 * the changes after it, except later changes of the same record, which wait behind it so
 * that an older change never lands after a newer one. Once this resolves, every pulled
 * change is kept in the store in one of those forms and the server may forget it.
 */
export async function applyPulledChanges(pulled: readonly Change[]): Promise<AppliedPull> {
  const retry = (await readList(RETRY_KEY)) as Change[];
  const inRetry = new Set(retry.map((c) => text(c.op_uuid)));
  // A change handed over again while it waits here is not taken twice.
  const pending = [...retry, ...pulled.filter((c) => !text(c.op_uuid) || !inRetry.has(text(c.op_uuid)))];
  if (pending.length === 0) return { applied: 0, waiting: [], conflicts: [] };
  const handled = new Set((await readList(HANDLED_KEY)).map(String));
  let applied = 0;
  const waiting: Change[] = [];
  const conflicts: OwnerConflict[] = [];
  const handledNow: string[] = [];
  const held = new Set<string>();
  for (const change of pending) {
    const key = `${text(change.table)}|${recordIdOf(change)}`;
    if (held.has(key)) {
      waiting.push(change);
      continue;
    }
    let verdict: Verdict;
    try {
      verdict = await applyOne(change, handled);
    } catch {
      verdict = { kind: 'retry' };
    }
    if (verdict.kind === 'retry') {
      waiting.push(change);
      held.add(key);
      continue;
    }
    if (verdict.kind === 'applied') applied++;
    if (verdict.kind === 'conflict') conflicts.push(verdict.conflict);
    const operation = text(change.op_uuid);
    if (operation && !handled.has(operation)) handledNow.push(operation);
  }
  await storeOutcome(waiting, handledNow, conflicts);
  return { applied, waiting, conflicts };
}
