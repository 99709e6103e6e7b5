import type { RemoteChangeAnswer, RemoteChangeFn, RemoteChangeRequest } from '../app';
import { randomUuid, type RecordValues } from '../core';

/** The local store operations the workspace writes through. */
export interface LocalStore {
  writeRecord(table: string, values: RecordValues, user: string, practice: boolean): Promise<RecordValues>;
  deleteRecords(table: string, ids: readonly string[], user: string): Promise<number>;
}

/** Where writes go: the local store, or the main device when a remote function is given outside practice. */
export interface WriteTarget {
  table: string;
  user: string;
  practice: boolean;
  store: LocalStore;
  remote?: RemoteChangeFn;
}

export interface WriteOutcome {
  ok: boolean;
  record?: RecordValues;
  message?: string;
  conflit?: boolean;
}

export interface DeleteOutcome {
  ok: boolean;
  /** Ids actually deleted, in order; a refused remote deletion stops the run. */
  deleted: string[];
  /** The main device holds a newer version than this device showed: the conflict waits for a choice. */
  conflit?: boolean;
  message?: string;
}

export const CONFLICT_MESSAGE =
  'Conflit détecté : choisissez la version dans la fenêtre de résolution.';
export const OFFLINE_MESSAGE =
  'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.';
export const WRITE_REFUSED_MESSAGE = "Enregistrement refusé par l'appareil maître.";
export const DELETE_REFUSED_MESSAGE = "Suppression refusée par l'appareil maître.";
export const LOCAL_WRITE_FAILED_MESSAGE =
  "Enregistrement impossible : la base locale n'a pas accepté l'écriture. La fiche n'a pas été enregistrée ; votre saisie est conservée.";
export const LOCAL_DELETE_FAILED_MESSAGE =
  "Suppression impossible : la base locale n'a pas accepté l'opération. Aucune fiche n'a été supprimée.";

function usesRemote(target: WriteTarget): target is WriteTarget & { remote: RemoteChangeFn } {
  return target.remote !== undefined && !target.practice;
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** The full record a collaborator sends: every change gets a new version and instant. */
export function buildRemoteRecord(
  values: RecordValues,
  baseVersion: number | undefined,
  previous: RecordValues | undefined,
  now: string = new Date().toISOString(),
): RecordValues {
  return {
    ...values,
    id: nonEmptyText(values.id) ?? randomUuid(),
    op_uuid: nonEmptyText(values.op_uuid) ?? randomUuid(),
    version_enregistrement: (baseVersion ?? 0) + 1,
    cree_le: nonEmptyText(values.cree_le) ?? nonEmptyText(previous?.cree_le) ?? now,
    modifie_le: now,
    est_formation: false,
  };
}

/** Stores one record; a failure is a plain French result, never an exception. */
export async function saveRecord(
  target: WriteTarget,
  values: RecordValues,
  baseVersion?: number,
  previous?: RecordValues,
): Promise<WriteOutcome> {
  if (!usesRemote(target)) {
    try {
      const record = await target.store.writeRecord(target.table, values, target.user, target.practice);
      return { ok: true, record };
    } catch {
      return { ok: false, message: LOCAL_WRITE_FAILED_MESSAGE };
    }
  }
  const record = buildRemoteRecord(values, baseVersion, previous);
  const answer = await askRemote(target.remote, {
    type: 'upsert',
    table: target.table,
    record,
    base_version: baseVersion,
    base_op_uuid: nonEmptyText(previous?.op_uuid),
  });
  if (answer.conflit) return { ok: false, conflit: true, message: answer.message || CONFLICT_MESSAGE };
  if (answer.horsLigne) return { ok: true, record, message: answer.message || OFFLINE_MESSAGE };
  if (answer.ok) return { ok: true, record: answer.record ?? record, message: answer.message };
  return { ok: false, message: answer.message || WRITE_REFUSED_MESSAGE };
}

/**
 * Deletes every id: one local operation, or one remote change per id until one is refused.
 * A remote deletion names the version this device saw, so that a newer edit made elsewhere
 * comes back as a conflict rather than being deleted unseen.
 */
export async function removeRecords(
  target: WriteTarget,
  ids: readonly string[],
  seenVersion: (id: string) => number | undefined = () => undefined,
): Promise<DeleteOutcome> {
  if (!usesRemote(target)) {
    try {
      await target.store.deleteRecords(target.table, ids, target.user);
      return { ok: true, deleted: [...ids] };
    } catch {
      return { ok: false, deleted: [], message: LOCAL_DELETE_FAILED_MESSAGE };
    }
  }
  const deleted: string[] = [];
  for (const id of ids) {
    const answer = await askRemote(target.remote, { type: 'delete', table: target.table, id, base_version: seenVersion(id) });
    if (!answer.ok && !answer.horsLigne) {
      return { ok: false, deleted, ...(answer.conflit ? { conflit: true } : {}), message: answer.message || DELETE_REFUSED_MESSAGE };
    }
    deleted.push(id);
  }
  return { ok: true, deleted };
}

/** A remote function that throws counts as a refusal without a message of its own. */
async function askRemote(remote: RemoteChangeFn, request: RemoteChangeRequest): Promise<RemoteChangeAnswer> {
  try {
    return await remote(request);
  } catch {
    return { ok: false };
  }
}
