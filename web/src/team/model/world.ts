// The team under test: the real server process, the owner's window and three phones,
// and the record of every edit a person saved on them.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { SyncConflict } from '../conflicts/queue';
import { OwnerPage, PhonePage, MARK, type Credentials, type SaveAnswer, type Shown } from './devices';
import { newEnvironment, type PageEnvironment } from './pageEnvironment';
import { checkPromise, type Choice, type HeldConflict, type SavedEdit } from './promise';
import { freePort, ServerGone, ServerProcess, serverToolPath } from './serverProcess';

export const OWNER = 'proprietaire';

export interface Team {
  accounts: Record<string, unknown>[];
  credentials: Credentials[];
}

const SEEDS = ['seed-a', 'seed-b', 'seed-c'];
export const PHONES = 3;

const markOf = (record: Shown | undefined): string | null =>
  record && record.supprime !== true && typeof record[MARK] === 'string' ? (record[MARK] as string) : null;

/** Marks of a conflict's sides; a side without a record's mark stands for a deletion. */
function heldSides(device: string, conflict: SyncConflict): HeldConflict {
  return { device, record: conflict.id, local: markOf(conflict.local), distant: markOf(conflict.distant) };
}

interface Phone {
  env: PageEnvironment;
  page: PhonePage;
  /** Accounts that saved something on this phone, in the order they first did. */
  authors: string[];
}

/** Tables as text that does not depend on the order of their records. */
function tablesText(tables: Record<string, Shown[]>): string {
  const sorted = Object.keys(tables)
    .sort()
    .map((table) => [table, [...tables[table]!].sort((a, b) => String(a.id).localeCompare(String(b.id)))]);
  return JSON.stringify(sorted);
}

export class World {
  readonly edits: SavedEdit[] = [];
  readonly choices: Choice[] = [];
  /** What happened, step by step, for the report of a failing schedule. */
  readonly log: string[] = [];
  private owner: OwnerPage | null = null;
  private marks = 0;

  private constructor(
    private readonly team: Team,
    private readonly folder: string,
    private readonly server: ServerProcess,
    private readonly port: number,
    private readonly ownerEnv: PageEnvironment,
    private readonly phones: Phone[],
  ) {}

  static async create(team: Team): Promise<World> {
    const folder = mkdtempSync(join(tmpdir(), 'kuvela-equipe-'));
    const server = new ServerProcess(serverToolPath(), join(folder, 'donnees'));
    const port = await freePort();
    const origin = () => `http://127.0.0.1:${port}`;
    const ownerEnv = newEnvironment('maitre', origin, (command, args) => server.invoke(command, args));
    const phones: Phone[] = [];
    for (let i = 0; i < PHONES; i++) {
      const env = newEnvironment(`tel${i + 1}`, origin);
      phones.push({ env, page: await PhonePage.open(env), authors: [] });
    }
    const world = new World(team, folder, server, port, ownerEnv, phones);
    world.owner = await OwnerPage.open(ownerEnv);
    const now = new Date().toISOString();
    await world.owner.seed(
      team.accounts,
      SEEDS.map((mark) => ({ id: mark, patient_nom: mark, [MARK]: mark, cree_le: now })),
      OWNER,
    );
    for (const mark of SEEDS) world.edits.push({ mark, kind: 'upsert', record: mark, author: OWNER, device: 'maitre', base: null });
    await world.startApp();
    for (const [i, phone] of phones.entries()) await phone.page.signIn(team.credentials[i]!);
    return world;
  }

  async close(): Promise<void> {
    await this.server.kill();
    rmSync(this.folder, { recursive: true, force: true });
  }

  private nextMark(device: string): string {
    return `${device}#${++this.marks}`;
  }

  get appUp(): boolean {
    return this.server.alive && this.owner !== null;
  }

  /** The application starts: the owner's window opens and shares the Wi-Fi (same port as before). */
  async startApp(): Promise<void> {
    if (!this.server.alive) this.server.launch();
    this.owner ??= await OwnerPage.open(this.ownerEnv);
    await this.owner.startServer(this.port);
  }

  /** The application's process dies: the server and the owner's window with it. */
  async killApp(): Promise<void> {
    this.owner = null;
    await this.server.kill();
  }

  /** The process dies right after the server handed the owner's page the pending changes. */
  async killAfterPull(): Promise<void> {
    const owner = this.owner;
    if (!owner) return;
    const real = this.ownerEnv.host!;
    let pulled!: () => void;
    const died = new Promise<void>((resolve) => (pulled = resolve));
    this.ownerEnv.host = async (command, args) => {
      const answer = await real(command, args);
      if (command !== 'tirer_mutations_wifi') return answer;
      pulled();
      return new Promise(() => undefined);
    };
    void owner.exchange();
    await Promise.race([died, new Promise((resolve) => setTimeout(resolve, 2000))]);
    this.ownerEnv.host = real;
    await this.killApp();
  }

  /** The host refuses the owner's next snapshot (as it refuses a text it cannot read). */
  refuseNextPush(): void {
    const real = this.ownerEnv.host!;
    this.ownerEnv.host = async (command, args) => {
      if (command !== 'maj_snapshot_wifi') return real(command, args);
      this.ownerEnv.host = real;
      throw new Error('Snapshot JSON invalide : fin inattendue');
    };
  }

  async reloadOwner(): Promise<void> {
    if (this.owner) this.owner = await OwnerPage.open(this.ownerEnv);
  }

  /** Sessions the server listed as active at the owner's last exchange. */
  private activeSessions: number | null = null;

  async ownerExchange(): Promise<void> {
    if (!this.owner) return;
    const outcome = (await this.owner.exchange().catch((error) => {
      if (!(error instanceof ServerGone)) throw error;
      return null;
    })) as { sessions?: unknown[] } | null;
    if (Array.isArray(outcome?.sessions)) this.activeSessions = outcome.sessions.length;
  }

  async ownerSave(pick: number, kind: 'create' | 'edit' | 'delete'): Promise<string> {
    const owner = this.owner;
    if (!owner) return 'app down';
    const records = await owner.records();
    const record = records.length ? records[pick % records.length] : undefined;
    if (kind !== 'create' && !record) return 'nothing to edit';
    return this.saved('maitre', OWNER, kind, record, (mark) =>
      kind === 'delete' ? owner.remove(String(record!.id), OWNER) : owner.save(kind === 'edit' ? record : undefined, mark, OWNER),
    );
  }

  async phoneSave(p: number, pick: number, kind: 'create' | 'edit' | 'delete'): Promise<string> {
    const phone = this.phones[p]!;
    const author = phone.page.signedIn;
    const shown = phone.page.shown();
    if (!author || !shown) return 'not signed in';
    const record = shown.length ? shown[pick % shown.length] : undefined;
    if (kind !== 'create' && !record) return 'nothing to edit';
    // The screens offer no deletion to an operator (the server refuses one sent anyway).
    if (kind === 'delete' && this.roleOf(author) === 'operateur') return 'no deletion offered';
    if (!phone.authors.includes(author)) phone.authors.push(author);
    const outcome = await this.saved(phone.env.name, author, kind, record, (mark) =>
      kind === 'delete' ? phone.page.remove(record!) : phone.page.save(kind === 'edit' ? record : undefined, mark),
    );
    // The person acts again only once the list shows what the save brought back.
    await phone.page.refresh();
    return outcome;
  }

  private async saved(
    device: string,
    author: string,
    kind: 'create' | 'edit' | 'delete',
    record: Shown | undefined,
    save: (mark: string) => Promise<SaveAnswer>,
  ): Promise<string> {
    const mark = this.nextMark(device);
    const answer = await save(kind === 'delete' ? `x-${mark}` : mark);
    const outcome = answer.conflit ? 'conflict' : answer.horsLigne ? 'queued' : answer.ok ? 'saved' : `refused`;
    if (answer.ok || answer.conflit) {
      this.edits.push({
        mark: kind === 'delete' ? `x-${mark}` : mark,
        kind: kind === 'delete' ? 'delete' : 'upsert',
        record: kind === 'create' ? String(answer.id) : String(record!.id),
        author,
        device,
        base: markOf(record),
      });
    }
    return `${mark} ${outcome}`;
  }

  setOnline(p: number, online: boolean): void {
    this.phones[p]!.env.online = online;
  }

  async phonePeriodic(p: number): Promise<void> {
    await this.phones[p]!.page.periodic();
  }

  /** Sending the queue while the person saves again and the Wi-Fi drops under them. */
  async saveDuringSend(p: number, pick: number): Promise<string> {
    const phone = this.phones[p]!;
    const sending = phone.page.periodic();
    phone.env.online = false;
    const outcome = await this.phoneSave(p, pick, 'edit');
    await sending;
    phone.env.online = true;
    return outcome;
  }

  async switchAccount(p: number, account: number): Promise<string> {
    const phone = this.phones[p]!;
    if (phone.page.signedIn) {
      // A sign-out that cannot reach the server leaves the session to idle out there.
      if (!phone.env.online || !this.server.alive) this.abandoned++;
      await phone.page.signOut();
    }
    const credentials = this.team.credentials[account % this.team.credentials.length]!;
    return (await phone.page.signIn(credentials)) ? credentials.identifiant : 'sign-in failed';
  }

  /** Sessions a phone left open without signing out (reloaded while the server was away). */
  private abandoned = 0;

  async reloadPhone(p: number): Promise<string> {
    const phone = this.phones[p]!;
    const before = phone.page.signedIn;
    phone.page = await PhonePage.open(phone.env);
    if (before && !phone.page.signedIn) this.abandoned++;
    return phone.page.signedIn ? `session de ${phone.page.signedIn} reprise` : 'écran de connexion';
  }

  async phoneChoose(p: number, choice: 'local' | 'distant' | 'postpone'): Promise<string> {
    const phone = this.phones[p]!;
    const conflict = phone.page.conflicts.list[0];
    if (!conflict) return 'no conflict';
    await phone.page.choose(choice);
    if (choice !== 'postpone') this.choices.push({ ...heldSides(phone.env.name, conflict), choice, before: this.edits.length });
    return `${choice} on ${conflict.id}`;
  }

  async ownerChoose(choice: 'local' | 'distant' | 'postpone'): Promise<string> {
    const conflict = this.owner?.conflicts.list[0];
    if (!this.owner || !conflict) return 'no conflict';
    const chosen = await this.owner.choose(choice, OWNER);
    if (chosen && choice !== 'postpone') this.choices.push({ ...heldSides('maitre', conflict), choice, before: this.edits.length });
    return `${choice} on ${conflict.id}${chosen || choice === 'postpone' ? '' : ' (not stored)'}`;
  }

  /**
   * Everything that can move, moves: the application runs, every phone is on the Wi-Fi,
   * each person who saved on a phone signs in there again, queues are sent and pulled.
   */
  async settle(): Promise<void> {
    if (!this.appUp) await this.startApp();
    for (const phone of this.phones) phone.env.online = true;
    for (const phone of this.phones) {
      const last = phone.page.signedIn;
      for (const author of [...phone.authors, last]) {
        if (!author) continue;
        if (phone.page.signedIn !== author) await this.switchAccount(this.phones.indexOf(phone), this.accountIndex(author));
        for (let i = 0; i < 3; i++) await phone.page.periodic();
        await this.ownerExchange();
      }
    }
    await this.syncRounds();
    // People come back to the conflicts they were shown, each on the device where it was
    // raised and under their own account, and decide: keep mine and take theirs in turn,
    // so that both choices are checked against what they promise.
    let turn = 0;
    for (let pass = 0; pass < 3; pass++) {
      for (let n = 0; n < 20 && this.owner!.conflicts.list.length > 0; n++) {
        await this.ownerChoose(turn++ % 2 ? 'distant' : 'local');
      }
      for (const [p, phone] of this.phones.entries()) {
        const last = phone.page.signedIn;
        for (const author of [...phone.authors, last]) {
          if (!author) continue;
          if (phone.page.signedIn !== author) await this.switchAccount(p, this.accountIndex(author));
          for (let n = 0; n < 20 && phone.page.conflicts.list.length > 0; n++) {
            await this.phoneChoose(p, turn++ % 2 ? 'distant' : 'local');
          }
          await phone.page.periodic();
        }
      }
      await this.syncRounds();
    }
  }

  private roleOf(identifiant: string): unknown {
    return this.team.accounts.find((a) => a.identifiant === identifiant)?.role;
  }

  private accountIndex(identifiant: string): number {
    return this.team.credentials.findIndex((c) => c.identifiant === identifiant);
  }

  private async syncRounds(): Promise<void> {
    for (let round = 0; round < 3; round++) {
      await this.ownerExchange();
      for (const phone of this.phones) await phone.page.periodic();
    }
    await this.ownerExchange();
    for (const phone of this.phones) await phone.page.refresh();
  }

  async violations(): Promise<string[]> {
    const owner = this.owner!;
    const store = new Map((await owner.records()).map((r) => [String(r.id), String(r[MARK])]));
    const conflicts: HeldConflict[] = owner.conflicts.list.map((c) => heldSides('maitre', c));
    const views = [];
    for (const phone of this.phones) {
      conflicts.push(...phone.page.conflicts.list.map((c) => heldSides(phone.env.name, c)));
      const shown = phone.page.shown();
      if (phone.page.signedIn && shown) {
        views.push({ device: phone.env.name, records: new Map(shown.map((r) => [String(r.id), String(r[MARK])])) });
      }
    }
    const problems = checkPromise('consultations_soins', this.edits, this.choices, {
      store,
      journal: await owner.journal(),
      conflicts,
      views,
    });
    // Refreshed by changes only, each phone's copy is the server's whole snapshot.
    for (const phone of this.phones) {
      const { shown, whole } = await phone.page.copies();
      if (shown && whole && tablesText(shown) !== tablesText(whole)) {
        problems.push(`${phone.env.name}'s copy differs from the server's snapshot:\n  ${tablesText(shown)}\n  ${tablesText(whole)}`);
      }
    }
    // Every sign-out ends its session on the server; only sessions a page dropped without
    // one (a reload while the server was away) may stay listed until they idle out.
    const signedIn = this.phones.filter((p) => p.page.signedIn).length;
    const active = this.activeSessions ?? 0;
    if (active < signedIn || active > signedIn + this.abandoned) {
      problems.push(`the server lists ${active} active sessions, ${signedIn} phones are signed in (${this.abandoned} left without signing out)`);
    }
    return problems;
  }
}
