import { phaseEnded, randomUuid } from '../../core';
import type { SyncConflict } from '../conflicts/queue';
import { fetchSnapshot, postChange, signOutRequest, tagValue, type PostResult, type QueuedChange, type SnapshotAnswer } from './api';
import type { TeamServerInfo } from './detect';
import type { Fetcher, JsonObject } from './http';
import { chooseSide, conflictOf, conflictWaits, keepConflict, keepRefusal, refreshConflict } from './held';
import { acceptedOperation, acceptedVersion, authorOf, enqueue, nextBatch, ownedBy, pendingOf, settle } from './outbox';
import { applyDelta, moduleTables, replayQueue, type SnapshotTables } from './replay';
import { ClientStorage, type Refusal, type StoredConflict } from './storage';

/** What a collaborator's page shows: the session, the data and the sending state. */
export interface ClientState {
  token: string;
  compte: JsonObject | null;
  structure: JsonObject | null;
  online: boolean;
  /** The server's tables with the signed-in person's queued changes replayed on them; null before the first snapshot. */
  tables: SnapshotTables | null;
  /** The signed-in person's changes still to be sent from this device. */
  queueLength: number;
  /** The signed-in person's queued changes the server refused, until they have been seen. */
  refusals: Refusal[];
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
  base_op_uuid?: string;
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
  /** Takes this device's Wi-Fi conflicts off the screen: their author's session has ended. */
  withdrawConflicts?(): void;
  /** Send the ETag of the last snapshot so an unchanged one costs a few bytes. */
  conditionalRefresh?: boolean;
  /** Ask only for what changed since the last snapshot (on unless false; needs `conditionalRefresh`). */
  deltaRefresh?: boolean;
  /** This device's storage; the browser's own when not given. */
  storage?: ClientStorage;
  /** This device's way to the server; the page's fetch when not given. */
  fetch?: Fetcher;
}

const SESSION_ENDED = 'Votre session a été révoquée ou a expiré.';
const OFFLINE_QUEUED = 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.';
const CONFLICT_MESSAGE = 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.';
const WAITS_BEHIND = 'Modification enregistrée sur cet appareil : elle partira après les modifications en attente de cette fiche.';
const HELD_WITH_CONFLICT =
  'Modification enregistrée sur cet appareil et jointe au conflit en attente sur cette fiche : choisissez la version à conserver.';

type Outcome = 'envoye' | 'conflit' | 'refuse' | 'horsLigne' | 'revoque';

/**
 * The collaborator client: a session with the team server, its snapshot and the device's
 * queue. Every change is stored before it is posted, so a page that dies mid-request loses
 * nothing. The page draws from `state`; every change of it is announced to subscribers.
 */
export class TeamClient {
  private current: ClientState;
  private listeners = new Set<(state: ClientState) => void>();
  private serverTables: SnapshotTables | null = null;
  private etag: string | null = null;
  private replayed = 0;
  private readonly storage: ClientStorage;
  private readonly fetcher: Fetcher | undefined;
  /** Changes this page is posting right now: a queue run started meanwhile leaves them alone. */
  private readonly inFlight = new Set<string>();
  private flushing: Promise<void> | null = null;

  constructor(
    readonly info: TeamServerInfo,
    private readonly options: ClientOptions,
  ) {
    this.storage = options.storage ?? new ClientStorage();
    this.fetcher = options.fetch;
    this.current = {
      token: '',
      compte: null,
      structure: null,
      online: true,
      tables: null,
      queueLength: 0,
      refusals: [],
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

  private get author(): string {
    return authorOf(this.current.compte);
  }

  private ownQueue(): QueuedChange[] {
    const author = this.author;
    return author ? this.storage.readQueue().filter((c) => ownedBy(c, author)) : [];
  }

  /** The author's conflicts and queued changes, as the lists show them over the server's tables. */
  private ownPending(): QueuedChange[] {
    const author = this.author;
    return author ? pendingOf(this.storage.readQueue(), this.storage.readConflicts(), author) : [];
  }

  /** Start-up: a token kept by this tab reopens its session when the server still accepts it. */
  async start(): Promise<void> {
    const token = this.storage.readToken();
    if (!token) return;
    const answer = await fetchSnapshot(token, null, this.fetcher);
    if (answer.ok && answer.compte) {
      this.update({ token, compte: answer.compte, structure: answer.structure ?? null });
      this.sessionOpened();
      this.takeSnapshot(answer.tables, answer.etag ?? null, answer.revision);
      return;
    }
    this.storage.forgetToken();
    this.update({ joinMessage: answer.erreur ?? '' });
  }

  signedIn(answer: SignInAnswer): void {
    this.storage.storeToken(answer.token);
    this.etag = null;
    this.update({
      token: answer.token,
      compte: answer.compte,
      structure: answer.structure ?? null,
      joinMessage: '',
      online: true,
      revision: answer.revision ?? this.current.revision,
    });
    this.sessionOpened();
  }

  /** The person's own conflicts and refusals, kept on the device across sessions, come back. */
  private sessionOpened(): void {
    const author = this.author;
    this.options.addConflicts(this.storage.readConflicts().filter((c) => c.auteur === author));
    this.storageChanged();
  }

  /** Another tab of this device changed the shared lists: show them as they now are. */
  otherTabChanged(): void {
    if (this.author) this.sessionOpened();
  }

  private storageChanged(): void {
    const author = this.author;
    this.update({
      queueLength: this.ownQueue().length,
      refusals: author ? this.storage.readRefusals().filter((r) => r.auteur === author) : [],
    });
    this.showTables();
  }

  private endSession(message: string): void {
    this.storage.forgetToken();
    this.serverTables = null;
    this.etag = null;
    this.options.withdrawConflicts?.();
    this.update({ token: '', compte: null, tables: null, joinMessage: message, queueLength: 0, refusals: [] });
  }

  private takeSnapshot(tables: Record<string, unknown> | undefined, etag: string | null, revision?: number): void {
    if (tables && typeof tables === 'object') {
      this.serverTables = moduleTables(tables);
      this.etag = etag;
      this.showTables();
    }
    if (typeof revision === 'number') this.update({ revision });
  }

  /** Lays the changes over the tables held, when they are changes since those very tables. */
  private takeChanges(answer: SnapshotAnswer, since: string | null): void {
    const held = this.serverTables;
    const base = since ? /^r(\d+)-/.exec(tagValue(since)) : null;
    if (!held || !base || Number(base[1]) !== answer.depuis || !answer.tables) {
      // Not changes over what this page holds: the next refresh takes the whole snapshot.
      this.etag = null;
      return;
    }
    this.serverTables = applyDelta(held, answer.tables, Array.isArray(answer.supprimes) ? answer.supprimes : []);
    this.etag = answer.etag ?? null;
    this.showTables();
    if (typeof answer.revision === 'number') this.update({ revision: answer.revision });
  }

  private showTables(): void {
    if (!this.serverTables) return;
    const pending = this.ownPending();
    this.replayed = pending.length;
    this.update({ tables: replayQueue(this.serverTables, pending) });
  }

  async refreshSnapshot(): Promise<void> {
    const token = this.current.token;
    if (!token) return;
    const etag = this.options.conditionalRefresh === false || !this.serverTables ? null : this.etag;
    const since = this.options.deltaRefresh === false ? null : etag;
    const started = performance.now();
    const answer = await fetchSnapshot(token, etag, this.fetcher, since);
    if (token !== this.current.token) return;
    if (answer.revoque) return this.endSession(answer.erreur || SESSION_ENDED);
    if (!answer.ok) return this.update({ online: false });
    this.update({ online: true });
    if (answer.inchange) {
      // The server's tables are as last applied; only the queue may have moved since.
      if (this.ownPending().length > 0 || this.replayed > 0) this.showTables();
      return;
    }
    if (answer.structure) this.update({ structure: answer.structure });
    if (answer.compte) this.update({ compte: answer.compte });
    if (answer.delta) this.takeChanges(answer, since);
    else this.takeSnapshot(answer.tables, answer.etag ?? null, answer.revision);
    phaseEnded('kuvela-rafraichissement-equipe', started);
  }

  async sendRemoteChange(request: RemoteChangeRequest): Promise<RemoteChangeResult> {
    const token = this.current.token;
    const author = this.author;
    if (!token || !author) return { ok: false, message: 'Session Wi-Fi non active.' };
    const recordOp = request.record?.op_uuid;
    const change: QueuedChange = {
      op_uuid: typeof recordOp === 'string' && recordOp ? recordOp : randomUuid(),
      type: request.type,
      table: request.table,
      record: request.record,
      id: request.id,
      base_version: request.base_version,
      base_op_uuid: request.base_op_uuid,
      cree_le: new Date().toISOString(),
      auteur: author,
    };
    const conflicts = this.storage.readConflicts();
    const stored = this.storage.updateQueue((queue) => enqueue(queue, conflicts, change)).find((c) => c.op_uuid === change.op_uuid)!;
    if (stored.suite) return this.heldBack(stored, conflicts);
    this.inFlight.add(change.op_uuid);
    const answer = await postChange(stored, token, this.fetcher).finally(() => this.inFlight.delete(change.op_uuid));
    const outcome = this.settleAnswer(stored, answer, token, true);
    if (token === this.current.token) this.storageChanged();
    switch (outcome) {
      case 'revoque':
        return { ok: false, message: answer.erreur || 'Session révoquée ou expirée par le Propriétaire.' };
      case 'horsLigne':
        return { ok: true, horsLigne: true, record: change.record, message: OFFLINE_QUEUED };
      case 'conflit':
        return { ok: false, conflit: true, message: CONFLICT_MESSAGE };
      case 'envoye':
        void this.refreshSnapshot();
        return { ok: true, record: answer.record ?? change.record };
      default:
        return { ok: false, message: answer.erreur || "Action refusée par l'appareil maître." };
    }
  }

  /** A change that waits behind its record's earlier changes or its conflict: kept, shown, sent in turn. */
  private heldBack(change: QueuedChange, conflicts: readonly StoredConflict[]): RemoteChangeResult {
    const conflict = conflictOf(conflicts, change);
    this.storageChanged();
    if (conflict) {
      this.options.addConflicts([refreshConflict(this.storage, conflict)]);
      return { ok: true, record: change.record, message: HELD_WITH_CONFLICT };
    }
    void this.flushOfflineQueue();
    return { ok: true, record: change.record, message: WAITS_BEHIND };
  }

  /**
   * Files the server's answer to a posted change. A direct save's refusal is the form's to
   * show; a queued change's refusal is kept for its author to see.
   */
  private settleAnswer(change: QueuedChange, answer: PostResult, token: string, direct: boolean): Outcome {
    const current = token === this.current.token;
    if (answer.revoque) {
      if (current) this.endSession(answer.erreur || 'Session révoquée ou expirée.');
      return 'revoque';
    }
    if (answer.horsLigne) {
      if (current) this.update({ online: false });
      return 'horsLigne';
    }
    if (answer.conflit) {
      const conflict = keepConflict(this.storage, change, answer.current, change.auteur ?? this.author);
      if (conflict.auteur === this.author) this.options.addConflicts([conflict]);
      return 'conflit';
    }
    if (answer.ok) {
      this.storage.updateQueue((queue) => settle(queue, change, acceptedVersion(change, answer.record), acceptedOperation(change, answer.record)));
      if (current) this.update({ online: true });
      return 'envoye';
    }
    this.storage.updateQueue((queue) => settle(queue, change, change.base_version, change.base_op_uuid));
    if (!direct) keepRefusal(this.storage, change, answer.erreur || "Action refusée par l'appareil maître.", change.auteur ?? this.author);
    return 'refuse';
  }

  /** The signed-in person has read their refusals. */
  dismissRefusals(): void {
    const author = this.author;
    this.storage.updateRefusals((list) => list.filter((r) => r.auteur !== author));
    this.storageChanged();
  }

  /** Sends the signed-in person's queue; a run asked for while one is under way is that run. */
  flushOfflineQueue(): Promise<void> {
    this.flushing ??= this.sendQueue().finally(() => (this.flushing = null));
    return this.flushing;
  }

  private async sendQueue(): Promise<void> {
    const token = this.current.token;
    const author = this.author;
    if (!token || !author) return;
    for (;;) {
      const batch = nextBatch(this.storage.readQueue(), this.storage.readConflicts(), author, this.inFlight);
      if (batch.length === 0) break;
      for (const change of batch) this.inFlight.add(change.op_uuid);
      const answers = await Promise.all(batch.map((change) => postChange(change, token, this.fetcher)));
      for (const change of batch) this.inFlight.delete(change.op_uuid);
      const outcomes = batch.map((change, i) => this.settleAnswer(change, answers[i]!, token, false));
      // Signed out meanwhile: what is left waits for its author's next session.
      if (token !== this.current.token || outcomes.includes('revoque')) return;
      if (outcomes.includes('horsLigne')) {
        this.update({ online: false });
        return this.storageChanged();
      }
    }
    this.storageChanged();
    await this.refreshSnapshot();
  }

  /** The 4-second work: send what waits, otherwise refresh. */
  periodic(): Promise<void> {
    return this.ownQueue().length > 0 ? this.flushOfflineQueue() : this.refreshSnapshot();
  }

  /**
   * The person's choice in a Wi-Fi conflict; with "mine" it is sent at once when the server
   * answers. False when the record's conflict still waits: the version chosen against was
   * written over since, and the conflict is back in the queue with the newer one.
   */
  async resolveConflict(conflict: SyncConflict, choice: 'local' | 'distant'): Promise<boolean> {
    const author = this.author;
    if (!author || !chooseSide(this.storage, conflict.table, conflict.id, author, choice)) return true;
    this.storageChanged();
    await this.flushOfflineQueue();
    return !conflictWaits(this.storage, conflict.table, conflict.id, author);
  }

  /** Sign-out: the token is forgotten first, so nothing can use it while the server is told. */
  async signOut(message: string): Promise<void> {
    const token = this.current.token;
    this.endSession(message);
    if (token) await signOutRequest(token, this.fetcher);
  }
}
