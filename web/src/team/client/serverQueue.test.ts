// @vitest-environment node
// Phones against the real team server process (its path in KUVELA_WIFI_SERVE; CTest runs this
// file once the host is built): saved edits end on the server once, under their author, or
// wait on the phone as a conflict.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { deriveSecretHash } from '../../core';
import type { SyncConflict } from '../conflicts/queue';
import { fetchSnapshot } from './api';
import type { Fetcher, JsonObject } from './http';
import { MemoryStorage } from './memoryStorage';
import { moduleTables } from './replay';
import { ClientStorage } from './storage';
import { TeamClient } from './teamClient';

const SERVER = process.env.KUVELA_WIFI_SERVE ?? '';
const SOINS = 'consultations_soins';
const SALT = '00112233445566778899aabbccddeeff';
const PIN = '123456';


/** The server process, driven one command line at a time. */
class ServerProcess {
  private lines: string[] = [];
  private waiting: Array<(line: string) => void> = [];
  readonly child: ChildProcessWithoutNullStreams;

  constructor(dataDir: string) {
    // Its state file in the test's own folder, never in the user's data folder.
    this.child = spawn(SERVER, [], { env: { ...process.env, LOCALAPPDATA: dataDir, XDG_DATA_HOME: dataDir } });
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      const next = this.waiting.shift();
      if (next) next(line);
      else this.lines.push(line);
    });
  }

  command(line: string): Promise<JsonObject> {
    this.child.stdin.write(`${line}\n`);
    const answer = this.lines.shift();
    const text = answer !== undefined ? Promise.resolve(answer) : new Promise<string>((resolve) => this.waiting.push(resolve));
    return text.then((t) => JSON.parse(t) as JsonObject);
  }

  stop(): Promise<void> {
    return new Promise((resolve) => {
      this.child.once('exit', () => resolve());
      this.child.stdin.end();
    });
  }
}

let dir: string;
let server: ServerProcess;
let origin: string;

const account = async (identifiant: string) => ({
  id: `compte-${identifiant}`,
  identifiant,
  nom_complet: identifiant,
  role: identifiant === 'owner' ? 'proprietaire' : 'gestionnaire',
  actif: true,
  premier_acces: false,
  sel_hex: SALT,
  pin_hash_hex: await deriveSecretHash(PIN, SALT),
  mot_de_passe_hash_hex: '',
});

beforeEach(async () => {
  if (!SERVER) return;
  dir = mkdtempSync(path.join(tmpdir(), 'kuvela-file-'));
  const snapshot = {
    identifiant_paquet: 'com.kuvela.centre_soins',
    comptes: await Promise.all(['owner', 'awa', 'jean'].map(account)),
    invitations: [],
    tables: { [SOINS]: [{ id: 'r1', version_enregistrement: 3, patient_nom: 'origine', est_formation: false }] },
    tombstones: [],
  };
  writeFileSync(path.join(dir, 'snapshot.json'), JSON.stringify(snapshot));
  server = new ServerProcess(dir);
  // A port of its own: other suites may hold the usual ones.
  const status = await server.command(`start 47990 ${path.join(dir, 'snapshot.json')}`);
  origin = `http://127.0.0.1:${String(status.port)}`;
});

afterEach(async () => {
  if (!SERVER) return;
  await server.stop();
  rmSync(dir, { recursive: true, force: true });
});

/** A phone: its own storage, and a Wi-Fi that can be cut. */
function phone() {
  const device = { local: new MemoryStorage(), online: true };
  /** Whether each whole answer of the snapshot route held only changes. */
  const snapshots: boolean[] = [];
  const reach: Fetcher = async (url, init) => {
    if (!device.online) throw new TypeError('Wi-Fi coupé');
    const response = await fetch(`${origin}${url}`, init);
    if (url.startsWith('/api/wifi/snapshot') && response.status === 200) {
      snapshots.push(((await response.clone().json()) as JsonObject).delta === true);
    }
    return response;
  };
  const conflicts: SyncConflict[] = [];
  const open = async (identifiant: string) => {
    const answer = await reach('/api/wifi/login', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ identifiant, pin_hash_hex: await deriveSecretHash(PIN, SALT), mot_de_passe_hash_hex: '' }),
    }).then((r) => r.json() as Promise<{ token: string; compte: JsonObject }>);
    const client = new TeamClient(
      { estSecondaire: true },
      {
        addConflicts: (list) => conflicts.push(...list),
        storage: new ClientStorage(device.local, new MemoryStorage()),
        fetch: reach,
      },
    );
    client.signedIn({ token: answer.token, compte: answer.compte });
    return client;
  };
  return { device, conflicts, open, reach, snapshots };
}

const edit = (patient_nom: string, base_version: number) => ({
  type: 'upsert' as const,
  table: SOINS,
  record: { id: 'r1', patient_nom, version_enregistrement: base_version + 1 },
  base_version,
});

async function serverRecord(): Promise<JsonObject | undefined> {
  const pulled = await server.command('status');
  expect(pulled.actif).toBe(true);
  const owner = phone();
  const client = await owner.open('owner');
  const answer = await fetchSnapshot(client.state.token, null, owner.reach);
  return (answer.tables?.[SOINS] as JsonObject[]).find((r) => r.id === 'r1');
}

const pulledChanges = async () =>
  ((await server.command('pull')).mutations as JsonObject[]).map((m) => [
    m.utilisateur,
    (m.record as JsonObject).patient_nom,
  ]);

describe.skipIf(!SERVER)('phones and the real team server', { timeout: 60000 }, () => {
  it("edits made offline after another device's save: the first is a conflict, the second stays with it, the choice goes out once under its author", async () => {
    const x = phone();
    const y = phone();
    const jean = await x.open('jean');
    const awa = await y.open('awa');
    y.device.online = false;
    await awa.sendRemoteChange(edit('awa un', 3));
    await awa.sendRemoteChange(edit('awa deux', 4));
    expect(await jean.sendRemoteChange(edit('jean', 3))).toMatchObject({ ok: true });
    y.device.online = true;
    await awa.periodic();
    await awa.periodic();
    expect(await serverRecord()).toMatchObject({ patient_nom: 'jean', version_enregistrement: 4 });
    expect(y.conflicts.at(-1)).toMatchObject({ local: { patient_nom: 'awa deux' }, distant: { patient_nom: 'jean' } });

    await awa.resolveConflict(y.conflicts.at(-1)!, 'local');
    await awa.periodic();
    expect(await serverRecord()).toMatchObject({ patient_nom: 'awa deux', version_enregistrement: 5 });
    expect(await pulledChanges()).toEqual([
      ['jean', 'jean'],
      ['awa', 'awa deux'],
    ]);
  });

  it("a phone's refresh brings only what changed since its snapshot, and its copy ends equal to the whole snapshot", async () => {
    const x = phone();
    const y = phone();
    const jean = await x.open('jean');
    const awa = await y.open('awa');
    await awa.refreshSnapshot();
    await jean.sendRemoteChange({ type: 'upsert', table: SOINS, record: { id: 'r2', patient_nom: 'nouveau' } });
    await jean.sendRemoteChange({ type: 'upsert', table: SOINS, record: { id: 'r3', patient_nom: 'supprimé' } });
    await jean.sendRemoteChange(edit('jean', 3));
    await jean.sendRemoteChange({ type: 'delete', table: SOINS, id: 'r3' });
    await awa.refreshSnapshot();
    await awa.refreshSnapshot();
    expect(y.snapshots).toEqual([false, true]);
    const whole = await fetchSnapshot(awa.state.token, null, y.reach);
    expect(awa.state.tables).toEqual(moduleTables(whole.tables!));
    expect(awa.state.tables![SOINS]!.map((r) => r.patient_nom)).toEqual(['jean', 'nouveau']);
  });

  it("a queue waits for its author's session; a sign-out ends the session on the server", async () => {
    const shared = phone();
    const awa = await shared.open('awa');
    const token = awa.state.token;
    shared.device.online = false;
    await awa.sendRemoteChange(edit('awa hors ligne', 3));
    shared.device.online = true;
    await awa.signOut("Vous avez été déconnecté de l'équipe.");
    expect(await fetchSnapshot(token, null, shared.reach)).toMatchObject({ ok: false, revoque: true });

    const jean = await shared.open('jean');
    await jean.periodic();
    expect(await pulledChanges()).toEqual([]);
    const back = await shared.open('awa');
    await back.periodic();
    expect(await pulledChanges()).toEqual([['awa', 'awa hors ligne']]);
    expect(jean.state.queueLength).toBe(0);
  });
});
