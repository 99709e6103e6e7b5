import { randomUuid } from '../../core';
import type { SyncConflict } from '../conflicts/queue';
import { measure } from '../exchange';
import { fetchSnapshot, postChange, signOutRequest, type QueuedChange } from './api';
import type { TeamServerInfo } from './detect';
import type { JsonObject } from './http';
import { moduleTables, replayQueue, type SnapshotTables } from './replay';
import { forgetToken, readQueue, readToken, storeQueue, storeToken } from './storage';

/** What a collaborator's page shows: the session, the data and the sending state. */
export interface ClientState {
  token: string;
  compte: JsonObject | null;
  structure: JsonObject | null;
  online: boolean;
  /** The server's tables with the offline queue replayed on them; null before the first snapshot. */
  tables: SnapshotTables | null;
  queueLength: number;
  /** Shown by the join screen when the session ends or is refused. */
  joinMessage: string;
  revision: number;
}

export interface RemoteChangeRequest {
  type: 'upsert' | 'delete';
  table: string;
  record?: JsonObject;
  id?: string;
  base_version?: number;
}

export interface RemoteChangeResult {
  ok: boolean;
  horsLigne?: boolean;
  conflit?: boolean;
  record?: JsonObject;
  message?: string;
}

export interface SignInAnswer {
  token: string;
  compte: JsonObject;
  structure?: JsonObject;
  revision?: number;
}

export interface ClientOptions {
  /** Where conflicts raised by the server go (the page's conflict queue). */
  addConflicts(conflicts: SyncConflict[]): void;
  /** Send the ETag of the last snapshot so an unchanged one costs a few bytes. */
  conditionalRefresh?: boolean;
}

const SESSION_ENDED = 'Votre session a été révoquée ou a expiré.';
const OFFLINE_QUEUED = 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.';

/**
 * Queued changes in flight at once. The server writes its state file before each answer, and
 * answers to changes posted together share that write; a few stay well within a device's
 * share of the server's connections.
 */
const CHANGES_IN_FLIGHT = 4;

const recordKey = (change: QueuedChange): string => `${change.table} ${String(change.record?.id ?? change.id ?? '')}`;

/**
 * The queued changes from `start` that can be posted together: at most `CHANGES_IN_FLIGHT`,
 * stopping before a second change of one record, so that every record's changes reach the
 * server in the order they were made.
 */
function nextBatch(queue: readonly QueuedChange[], start: number): QueuedChange[] {
  const batch: QueuedChange[] = [];
  const records = new Set<string>();
  for (const change of queue.slice(start, start + CHANGES_IN_FLIGHT)) {
    if (records.has(recordKey(change))) break;
    records.add(recordKey(change));
    batch.push(change);
  }
  return batch;
}

/**
 * The collaborator client: a session with the team server, its snapshot and the offline
 * queue. The page draws from `state`; every change of it is announced to subscribers.
 */
export class TeamClient {
  private current: ClientState;
  private listeners = new Set<(state: ClientState) => void>();
  private serverTables: SnapshotTables | null = null;
  private etag: string | null = null;
  private queue: QueuedChange[] = readQueue();
  private replayed = 0;

  constructor(
    readonly info: TeamServerInfo,
    private readonly options: ClientOptions,
  ) {
    this.current = {
      token: '',
      compte: null,
      structure: null,
      online: true,
      tables: null,
      queueLength: this.queue.length,
      joinMessage: '',
      revision: info.revision ?? 0,
    };
  }

  get state(): ClientState {
    return this.current;
  }

  subscribe(listener: (state: ClientState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private update(patch: Partial<ClientState>): void {
    this.current = { ...this.current, ...patch };
    for (const listener of this.listeners) listener(this.current);
  }

  /** Start-up: a token kept by this tab reopens its session when the server still accepts it. */
  async start(): Promise<void> {
    const token = readToken();
    if (!token) return;
    const answer = await fetchSnapshot(token);
    if (answer.ok && answer.compte) {
      this.update({ token, compte: answer.compte, structure: answer.structure ?? null });
      this.takeSnapshot(answer.tables, answer.etag ?? null, answer.revision);
      return;
    }
    forgetToken();
    this.update({ joinMessage: answer.erreur ?? '' });
  }

  signedIn(answer: SignInAnswer): void {
    storeToken(answer.token);
    this.etag = null;
    this.update({
      token: answer.token,
      compte: answer.compte,
      structure: answer.structure ?? null,
      joinMessage: '',
      online: true,
      revision: answer.revision ?? this.current.revision,
    });
  }

  private endSession(message: string): void {
    forgetToken();
    this.serverTables = null;
    this.etag = null;
    this.update({ token: '', compte: null, tables: null, joinMessage: message });
  }

  private takeSnapshot(tables: Record<string, unknown> | undefined, etag: string | null, revision?: number): void {
    if (tables && typeof tables === 'object') {
      this.serverTables = moduleTables(tables);
      this.etag = etag;
      this.showTables();
    }
    if (typeof revision === 'number') this.update({ revision });
  }

  private showTables(): void {
    if (!this.serverTables) return;
    this.replayed = this.queue.length;
    this.update({ tables: replayQueue(this.serverTables, this.queue) });
  }

  private setQueue(queue: QueuedChange[]): void {
    this.queue = queue;
    storeQueue(queue);
    this.update({ queueLength: queue.length });
  }

  async refreshSnapshot(): Promise<void> {
    const token = this.current.token;
    if (!token) return;
    const etag = this.options.conditionalRefresh === false || !this.serverTables ? null : this.etag;
    const started = performance.now();
    const answer = await fetchSnapshot(token, etag);
    if (token !== this.current.token) return;
    if (answer.revoque) return this.endSession(answer.erreur || SESSION_ENDED);
    if (!answer.ok) return this.update({ online: false });
    this.update({ online: true });
    if (answer.inchange) {
      // The server's tables are as last applied; only the queue may have moved since.
      if (this.queue.length > 0 || this.replayed > 0) this.showTables();
      return;
    }
    if (answer.structure) this.update({ structure: answer.structure });
    if (answer.compte) this.update({ compte: answer.compte });
    this.takeSnapshot(answer.tables, answer.etag ?? null, answer.revision);
    measure('kuvela-rafraichissement-equipe', started);
  }

  async sendRemoteChange(request: RemoteChangeRequest): Promise<RemoteChangeResult> {
    const token = this.current.token;
    if (!token) return { ok: false, message: 'Session Wi-Fi non active.' };
    const recordOp = request.record?.op_uuid;
    const change: QueuedChange = {
      op_uuid: typeof recordOp === 'string' && recordOp ? recordOp : randomUuid(),
      type: request.type,
      table: request.table,
      record: request.record,
      id: request.id,
      base_version: request.base_version,
      cree_le: new Date().toISOString(),
    };
    const answer = await postChange(change, token, false);
    if (answer.revoque) {
      const message = answer.erreur || 'Session révoquée ou expirée par le Propriétaire.';
      this.endSession(message);
      return { ok: false, message };
    }
    if (answer.horsLigne) {
      this.update({ online: false });
      this.setQueue([...this.queue.filter((c) => c.op_uuid !== change.op_uuid), change]);
      this.showTables();
      return { ok: true, horsLigne: true, record: change.record, message: OFFLINE_QUEUED };
    }
    if (answer.conflit && answer.current && change.record) {
      this.options.addConflicts([this.conflictOf(change, answer.current)]);
      return {
        ok: false,
        conflit: true,
        message: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
      };
    }
    if (answer.ok) {
      this.update({ online: true });
      void this.refreshSnapshot();
      return { ok: true, record: answer.record ?? change.record };
    }
    return { ok: false, message: answer.erreur || "Action refusée par l'appareil maître." };
  }

  private conflictOf(change: QueuedChange, current: JsonObject): SyncConflict {
    return { id: String(change.record!.id), table: change.table, local: change.record!, distant: current, source: 'wifi' };
  }

  async flushOfflineQueue(): Promise<void> {
    const token = this.current.token;
    const queue = [...this.queue];
    if (!token || queue.length === 0) return;
    const conflicts: SyncConflict[] = [];
    let stoppedAt = -1;
    for (let start = 0; start < queue.length && stoppedAt < 0; ) {
      const batch = nextBatch(queue, start);
      const answers = await Promise.all(batch.map((change) => postChange(change, token, false)));
      if (answers.some((answer) => answer.revoque)) {
        return this.endSession(answers.find((answer) => answer.revoque)!.erreur || 'Session révoquée ou expirée.');
      }
      for (const [i, answer] of answers.entries()) {
        const change = batch[i]!;
        if (answer.horsLigne) {
          this.update({ online: false });
          stoppedAt = start + i;
          break;
        }
        if (answer.conflit && answer.current && change.record) conflicts.push(this.conflictOf(change, answer.current));
      }
      start += batch.length;
    }
    // Changes made while the queue was being sent stay behind the ones still unsent.
    const sent = new Set((stoppedAt < 0 ? queue : queue.slice(0, stoppedAt)).map((c) => c.op_uuid));
    this.setQueue(this.queue.filter((c) => !sent.has(c.op_uuid)));
    this.options.addConflicts(conflicts);
    if (stoppedAt < 0) await this.refreshSnapshot();
    else this.showTables();
  }

  /** The 4-second work: send what waits, otherwise refresh. */
  periodic(): Promise<void> {
    return this.queue.length > 0 ? this.flushOfflineQueue() : this.refreshSnapshot();
  }

  async resolveConflict(conflict: SyncConflict, choice: 'local' | 'distant'): Promise<void> {
    const token = this.current.token;
    if (choice === 'local' && token) {
      const version = Number(conflict.distant.version_enregistrement);
      await postChange(
        {
          op_uuid: randomUuid(),
          type: 'upsert',
          table: conflict.table,
          record: conflict.local,
          base_version: Number.isFinite(version) ? version : undefined,
          cree_le: new Date().toISOString(),
        },
        token,
        true,
      );
    }
    this.setQueue(this.queue.filter((c) => !(c.table === conflict.table && c.record?.id === conflict.id)));
    await this.refreshSnapshot();
  }

  /** Sign-out: the token is forgotten first, so nothing can use it while the server is told. */
  async signOut(message: string): Promise<void> {
    const token = this.current.token;
    this.endSession(message);
    if (token) await signOutRequest(token);
  }
}
