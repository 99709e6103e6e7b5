// The owner's page and the phones' pages, each a fresh copy of the page's own modules
// (its module state starts over at every reload) running in its own environment.
import { vi } from 'vitest';
import type { SyncConflict } from '../conflicts/queue';
import { onDevice, type PageEnvironment } from './pageEnvironment';

const loadModules = async () => {
  const [exchange, snapshot, conflicts, client, api, core, bridge, profile, writePath, form, storage, outbox, replay] = await Promise.all([
    import('../exchange'),
    import('../snapshot'),
    import('../conflicts/queue'),
    import('../client/teamClient'),
    import('../client/api'),
    import('../../core'),
    import('../../bridge'),
    import('../../app/profile'),
    import('../../workspace/writePath'),
    import('../../workspace/formLogic'),
    import('../client/storage'),
    import('../client/outbox'),
    import('../client/replay'),
  ]);
  return { exchange, snapshot, conflicts, client, api, core, bridge, profile, writePath, form, storage, outbox, replay };
};

type Modules = Awaited<ReturnType<typeof loadModules>>;

/** The owner's side of conflicts, where the page has one: kept in its store, resolved there. */
interface OwnerConflictStore {
  readOwnerConflicts(): Promise<SyncConflict[]>;
  resolveOwnerConflict(
    conflict: SyncConflict,
    choice: 'local' | 'distant',
    user: string,
    showAgain: (conflict: SyncConflict) => void,
  ): Promise<boolean>;
}
const ownerConflictModules = import.meta.glob<OwnerConflictStore>('../ownerConflicts.ts');

/** A page load: every module evaluated anew, as a browser does after a reload. */
async function loadPage(env: PageEnvironment): Promise<Modules> {
  vi.resetModules();
  return onDevice(env, loadModules);
}

export const TABLE = 'consultations_soins';
/** The field each edit writes its own mark into, so that every version is recognisable. */
export const MARK = 'notes';

export type Shown = Record<string, unknown>;

/** Values the record form sends for an edit of `record` with a new mark. */
function editedValues(m: Modules, record: Shown, mark: string): Shown {
  const { core, form } = m;
  const module = core.MODULES.find((x) => x.table === TABLE)!;
  const values = form.editRecordValues(module, record as never);
  values[MARK] = mark;
  return form.recordToStore(values, String(record.id)) as Shown;
}

function newValues(m: Modules, mark: string): Shown {
  const { core, form } = m;
  const module = core.MODULES.find((x) => x.table === TABLE)!;
  const values = form.newRecordValues(module, undefined);
  values[MARK] = mark;
  values.patient_nom = `Patient ${mark}`;
  return form.recordToStore(values, undefined) as Shown;
}

export interface SaveAnswer {
  ok: boolean;
  /** The id of the record saved (a new one for a creation). */
  id?: string;
  conflit?: boolean;
  horsLigne?: boolean;
  message?: string;
}

/** The owner's window: its page over its IndexedDB, the server behind the host's command table. */
export class OwnerPage {
  private constructor(
    readonly env: PageEnvironment,
    private readonly m: Modules,
    readonly conflicts: InstanceType<Modules['conflicts']['ConflictQueue']>,
    private readonly held: OwnerConflictStore | null,
  ) {}

  /** Opening the page: conflicts kept in the store are shown again, as the shell shows them. */
  static async open(env: PageEnvironment): Promise<OwnerPage> {
    const m = await loadPage(env);
    const load = Object.values(ownerConflictModules)[0];
    const held = load ? await onDevice(env, load) : null;
    const page = new OwnerPage(env, m, new m.conflicts.ConflictQueue(), held);
    if (held) page.conflicts.add(await onDevice(env, () => held.readOwnerConflicts()));
    return page;
  }

  private run<T>(work: (m: Modules) => Promise<T>): Promise<T> {
    return onDevice(this.env, () => work(this.m));
  }

  private fallbacks(m: Modules) {
    return { profile: m.profile.mergeProfile(undefined), invitations: [] as unknown[] };
  }

  seed(accounts: Record<string, unknown>[], records: Shown[], user: string): Promise<void> {
    return this.run(async (m) => {
      for (const account of accounts) await m.core.writeAccount(account as never);
      for (const record of records) await m.core.writeRecord(TABLE, record as never, user, false);
    });
  }

  /** "Activer le partage Wi-Fi local": the server starts with the page's snapshot. */
  startServer(port: number): Promise<void> {
    return this.run(async (m) => {
      await m.bridge.startWifiServer(await m.snapshot.buildSnapshot(this.fallbacks(m)), port);
    });
  }

  /** One exchange as the shell runs it every 2 seconds, then the stored conflicts shown. */
  exchange(): Promise<unknown> {
    return this.run(async (m) => {
      const outcome = await m.exchange.teamExchange(this.fallbacks(m));
      if (this.held) this.conflicts.add(await this.held.readOwnerConflicts());
      return outcome;
    });
  }

  records(): Promise<Shown[]> {
    return this.run(async (m) => (await m.core.readRecords(TABLE)) as Shown[]);
  }

  journal(): Promise<Array<{ utilisateur: string; action: string; cible: string }>> {
    return this.run(async (m) => {
      const db = await m.core.getDatabase();
      return (await db.getAll('journal')) as Array<{ utilisateur: string; action: string; cible: string }>;
    });
  }

  private target(m: Modules, user: string) {
    return { table: TABLE, user, practice: false, store: { writeRecord: m.core.writeRecord, deleteRecords: m.core.deleteRecords } };
  }

  /** A save in the record form on the owner's computer. */
  save(record: Shown | undefined, mark: string, user: string): Promise<SaveAnswer> {
    return this.run(async (m) => {
      const values = record ? editedValues(m, record, mark) : newValues(m, mark);
      const answer = await m.writePath.saveRecord(this.target(m, user) as never, values as never, undefined, record as never);
      return { ...answer, id: String(values.id) };
    });
  }

  remove(id: string, user: string): Promise<SaveAnswer> {
    return this.run((m) => m.writePath.removeRecords(this.target(m, user) as never, [id]));
  }

  /** The conflict dialog's choices as the shell wires them on the owner's computer. */
  async choose(choice: 'local' | 'distant' | 'postpone', user: string): Promise<boolean> {
    if (choice === 'postpone') {
      this.conflicts.postpone();
      return false;
    }
    const conflict = this.conflicts.list[0];
    const held = this.held;
    if (!conflict || !held) return false;
    if (!(await this.run(() => held.resolveOwnerConflict(conflict, choice, user, (newer) => this.conflicts.replaceFront(newer))))) return false;
    this.conflicts.remove(conflict);
    return true;
  }
}

export interface Credentials {
  identifiant: string;
  body: Record<string, unknown>;
}

/** A colleague's phone: its page served by the team server, its client and conflict queue. */
export class PhonePage {
  private constructor(
    readonly env: PageEnvironment,
    private readonly m: Modules,
    readonly conflicts: InstanceType<Modules['conflicts']['ConflictQueue']>,
    readonly client: InstanceType<Modules['client']['TeamClient']>,
  ) {}

  /** Loading the page: the client is made as the shell makes it, and reopens a kept session. */
  static async open(env: PageEnvironment): Promise<PhonePage> {
    const m = await loadPage(env);
    const conflicts = new m.conflicts.ConflictQueue();
    // The client reads the device's storage as it is made: it is made on the device.
    const client = await onDevice(
      env,
      async () =>
        new m.client.TeamClient({ estSecondaire: true, app_nom: 'Kuvela Centre Soins Pro' } as never, {
          addConflicts: (list: SyncConflict[]) => conflicts.add(list),
          // A signed-out person's conflicts leave the screen (they stay kept on the device).
          withdrawConflicts: () => (conflicts as { withdraw?: (source: string) => void }).withdraw?.('wifi'),
        } as never),
    );
    const page = new PhonePage(env, m, conflicts, client);
    await page.run(() => client.start());
    return page;
  }

  private run<T>(work: () => Promise<T>): Promise<T> {
    return onDevice(this.env, work);
  }

  get signedIn(): string | null {
    const compte = this.client.state.compte;
    return this.client.state.token && compte ? String(compte.identifiant) : null;
  }

  shown(): Shown[] | null {
    return this.client.state.tables?.[TABLE] ?? null;
  }

  /**
   * The tables this page shows, and the server's whole snapshot with the signed-in person's
   * conflicts and queued changes laid over it, as the page would show it after a full refresh.
   */
  copies(): Promise<{ shown: Record<string, Shown[]> | null; whole: Record<string, Shown[]> | null }> {
    return this.run(async () => {
      const { token, compte, tables } = this.client.state;
      if (!token || !compte) return { shown: tables, whole: null };
      const answer = await this.m.api.fetchSnapshot(token, null);
      if (!answer.ok || !answer.tables) return { shown: tables, whole: null };
      const author = this.m.outbox.authorOf(compte);
      const stored = new this.m.storage.ClientStorage();
      const pending = this.m.outbox.pendingOf(stored.readQueue(), stored.readConflicts(), author);
      return { shown: tables, whole: this.m.replay.replayQueue(this.m.replay.moduleTables(answer.tables), pending) };
    });
  }

  /** "Se connecter à l'équipe", with the hashes the sign-in form would compute. */
  signIn(credentials: Credentials): Promise<boolean> {
    return this.run(async () => {
      const answer = await this.m.api.signInRequest(credentials.body as never);
      if (!answer || answer.body.ok !== true) return false;
      this.client.signedIn(answer.body as never);
      await this.client.refreshSnapshot();
      return true;
    });
  }

  signOut(): Promise<void> {
    return this.run(() => this.client.signOut("Vous avez été déconnecté de l'équipe."));
  }

  periodic(): Promise<void> {
    return this.run(() => this.client.periodic());
  }

  refresh(): Promise<void> {
    return this.run(() => this.client.refreshSnapshot());
  }

  private target() {
    const client = this.client;
    return {
      table: TABLE,
      user: this.signedIn ?? '',
      practice: false,
      store: { writeRecord: this.m.core.writeRecord, deleteRecords: this.m.core.deleteRecords },
      remote: (request: never) => client.sendRemoteChange(request),
    };
  }

  save(record: Shown | undefined, mark: string): Promise<SaveAnswer> {
    return this.run(async () => {
      const values = record ? editedValues(this.m, record, mark) : newValues(this.m, mark);
      const base = record ? this.m.form.baseVersionOf(record as never) : undefined;
      const answer = await this.m.writePath.saveRecord(this.target() as never, values as never, base, record as never);
      return { ...answer, id: String(values.id) };
    });
  }

  /** A deletion from the list, naming the version the list shows. */
  remove(record: Shown): Promise<SaveAnswer> {
    const seen = () => this.m.form.baseVersionOf(record as never);
    return this.run((() => this.m.writePath.removeRecords(this.target() as never, [String(record.id)], seen)) as () => Promise<SaveAnswer>);
  }

  /** The conflict dialog's choices as the shell wires them on a collaborator's device. */
  async choose(choice: 'local' | 'distant' | 'postpone'): Promise<SyncConflict | undefined> {
    if (choice === 'postpone') {
      this.conflicts.postpone();
      return undefined;
    }
    const conflict = this.conflicts.list[0];
    if (!conflict) return undefined;
    if (await this.run(() => this.client.resolveConflict(conflict, choice))) this.conflicts.remove(conflict);
    return conflict;
  }
}
