import { requestJson, text, type Fetcher, type JsonAnswer, type JsonObject } from './http';

/** A change as a collaborator's page builds, queues and posts it. */
export interface QueuedChange {
  op_uuid: string;
  type: 'upsert' | 'delete';
  table: string;
  record?: JsonObject;
  id?: string;
  base_version?: number;
  /** The operation that wrote the version the change started from, when the device knows it. */
  base_op_uuid?: string;
  cree_le: string;
  /** Identifier of the account that made the change; it is sent only in that account's session. */
  auteur?: string;
  /** Queued behind an earlier change of the same record: its base is not known yet. */
  suite?: boolean;
  /** The author chose this version over the server's in a conflict. */
  force?: boolean;
}

export interface PostResult {
  ok: boolean;
  revoque?: boolean;
  horsLigne?: boolean;
  conflit?: boolean;
  current?: JsonObject;
  record?: JsonObject;
  revision?: number;
  idempotent?: boolean;
  erreur?: string;
}

export const OFFLINE_ERROR = 'Hors ligne : opération mise en attente de synchronisation.';

/** Posts a change as the server knows it: what only this device needs stays on the device. */
export async function postChange(change: QueuedChange, token: string, fetcher?: Fetcher): Promise<PostResult> {
  const { auteur: _auteur, suite: _suite, force, ...wire } = change;
  const body = { ...wire, force: force === true };
  const answer = await requestJson('/api/wifi/mutate', { method: 'POST', token, body, fetcher });
  if (!answer) return { ok: false, horsLigne: true, erreur: OFFLINE_ERROR };
  const erreur = text(answer.body.erreur);
  switch (answer.status) {
    case 401:
      return { ok: false, revoque: true, erreur: erreur || 'Session révoquée ou expirée.' };
    case 403:
      return { ok: false, erreur: erreur || 'Action refusée pour votre rôle.' };
    case 409: {
      const current = answer.body.current;
      return {
        ok: false,
        conflit: true,
        revision: typeof answer.body.revision === 'number' ? answer.body.revision : undefined,
        current: current && typeof current === 'object' ? (current as JsonObject) : undefined,
        erreur: erreur || 'Conflit de version.',
      };
    }
    default:
      return { ...answer.body, ok: answer.body.ok === true } as PostResult;
  }
}

export interface SnapshotAnswer {
  ok: boolean;
  revoque?: boolean;
  /** The server answered 304: nothing changed since the snapshot named by the ETag sent. */
  inchange?: boolean;
  erreur?: string;
  etag?: string | null;
  compte?: JsonObject;
  structure?: JsonObject;
  tables?: Record<string, unknown>;
  revision?: number;
  /** Only what changed after the revision `depuis`: `tables` holds the changed records, `supprimes` those gone. */
  delta?: boolean;
  depuis?: number;
  supprimes?: unknown[];
}

/**
 * The server's snapshot. With the ETag of the last snapshot applied, an unchanged one
 * answers 304 and costs a few bytes; a server that sends no ETag always answers in full.
 * With `since` (that ETag again) a server that can tell answers only what changed after it
 * (`delta`); otherwise, or when it cannot, the whole snapshot comes.
 */
export async function fetchSnapshot(
  token: string,
  etag: string | null = null,
  fetcher?: Fetcher,
  since: string | null = null,
): Promise<SnapshotAnswer> {
  const path = since ? `/api/wifi/snapshot?depuis=${encodeURIComponent(tagValue(since))}` : '/api/wifi/snapshot';
  const answer = await requestJson(path, { token, etag, fetcher });
  if (!answer) return { ok: false, erreur: 'Réseau Wi-Fi temporairement inaccessible.' };
  if (answer.status === 304) return { ok: true, inchange: true, etag: answer.etag ?? etag };
  if (answer.status === 401 || answer.status === 403) {
    return {
      ok: false,
      revoque: true,
      erreur: text(answer.body.erreur) || 'Session expirée ou révoquée par le Propriétaire.',
    };
  }
  return { ...answer.body, ok: answer.body.ok === true, etag: answer.etag } as SnapshotAnswer;
}

/** An entity tag without its weak mark and quotes: "r12-a1b2c3d4". */
export function tagValue(etag: string): string {
  return etag.replace(/^W\//, '').replace(/^"|"$/g, '');
}

export function joinTeam(code: string, deviceLabel: string): Promise<JsonAnswer | null> {
  return requestJson('/api/wifi/rejoindre', { method: 'POST', body: { code, device_label: deviceLabel } });
}

export function fetchSalt(identifiant: string): Promise<JsonAnswer | null> {
  return requestJson(`/api/wifi/salt?identifiant=${encodeURIComponent(identifiant.trim().toLowerCase())}`);
}

export function signInRequest(body: JsonObject): Promise<JsonAnswer | null> {
  return requestJson('/api/wifi/login', { method: 'POST', body });
}

export async function signOutRequest(token: string, fetcher?: Fetcher): Promise<void> {
  await requestJson('/api/wifi/logout', { method: 'POST', token, body: {}, fetcher });
}
