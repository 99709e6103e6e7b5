// @vitest-environment node
// Figures of the team exchange as the records grow, against the real server process
// (bench/team/delta runs this with KUVELA_EXCHANGE_FIGURES=10000,100000; nothing runs
// without it). Prints figures; never fails on time.
import { mkdtempSync, rmSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { gunzipSync } from 'node:zlib';
import { beforeAll, expect, it } from 'vitest';
import { installPageGlobals, newEnvironment, onDevice } from './pageEnvironment';
import { freePort, ServerProcess, serverToolPath } from './serverProcess';
import { makeTeam } from './team';
import type { Team } from './world';

const SIZES = (process.env.KUVELA_EXCHANGE_FIGURES ?? '')
  .split(',')
  .map(Number)
  .filter((n) => n > 0);
const OTHER_MODULE_RECORDS = 10_000;
const IDLE_REFRESHES = 15; // one minute of a phone's 4-second refresh
const RATIO_TO_NAME = 12;

type Modules = Awaited<ReturnType<typeof load>>;
const load = async () => {
  const [core, exchange, snapshot, bridge, profile, client, api] = await Promise.all([
    import('../../core'),
    import('../exchange'),
    import('../snapshot'),
    import('../../bridge'),
    import('../../app/profile'),
    import('../client/teamClient'),
    import('../client/api'),
  ]);
  return { core, exchange, snapshot, bridge, profile, client, api };
};

/** One step's figure and what its time is made of. */
interface Figure {
  value: number;
  unit: string;
  parts?: Record<string, number>;
}
type Figures = Map<string, Figure>;

function consultation(i: number): Record<string, unknown> {
  return {
    id: `c-${String(i).padStart(6, '0')}`,
    op_uuid: `op-c-${i}`,
    version_enregistrement: 1 + (i % 4),
    cree_le: '2026-03-01T08:15:30.123Z',
    modifie_le: '2026-03-02T09:00:00.000Z',
    est_exemple: false,
    est_formation: false,
    date_consultation: `${String(1 + (i % 28)).padStart(2, '0')}/${String(1 + (i % 12)).padStart(2, '0')}/2026`,
    patient_nom: `Patient numéro ${i}`,
    age: 1 + (i % 90),
    sexe: i % 2 ? 'F' : 'M',
    motif: 'Fièvre et toux depuis trois jours, contrôle de la tension',
    diagnostic: 'Paludisme simple, traitement de première ligne prescrit',
    traitement: 'Artéméther-luméfantrine 3 jours, paracétamol 500 mg si fièvre',
    notes: `Revoir dans une semaine si pas d'amélioration (${i})`,
  };
}

function otherRecord(table: string, i: number): Record<string, unknown> {
  return {
    id: `${table}-${i}`,
    op_uuid: `op-${table}-${i}`,
    version_enregistrement: 1,
    cree_le: '2026-03-01T08:15:30.123Z',
    modifie_le: '2026-03-01T08:15:30.123Z',
    est_exemple: false,
    est_formation: false,
    libelle: `Ligne ${i} de ${table}`,
    montant: 1000 + i,
  };
}

/** Puts the records straight into the owner's store, in transactions of a few thousand. */
async function seed(m: Modules, consultations: number): Promise<void> {
  const db = await m.core.getDatabase();
  for (const table of m.core.MODULE_TABLES) {
    const count = table === 'consultations_soins' ? consultations : OTHER_MODULE_RECORDS;
    for (let from = 0; from < count; from += 5000) {
      const tx = db.transaction(table, 'readwrite');
      for (let i = from; i < Math.min(count, from + 5000); i++) {
        void tx.store.put(table === 'consultations_soins' ? consultation(i) : otherRecord(table, i));
      }
      await tx.done;
    }
  }
  m.core.markStoresChanged(m.core.MODULE_TABLES);
}

/** The longest time the event loop was held while `work` ran (ms): the page's stall. */
async function withStall<T>(work: () => Promise<T>): Promise<{ result: T; stall: number; ms: number }> {
  const histogram = monitorEventLoopDelay({ resolution: 1 });
  histogram.enable();
  const started = performance.now();
  const result = await work();
  const ms = performance.now() - started;
  histogram.disable();
  return { result, stall: histogram.max / 1e6, ms };
}

/** A raw GET of the whole snapshot: body bytes on the wire, time until parsed. */
function rawSnapshot(port: number, token: string, gzip: boolean): Promise<{ bytes: number; ms: number }> {
  const started = performance.now();
  return new Promise((done, fail) => {
    const headers: Record<string, string> = { Authorization: `Bearer ${token}` };
    if (gzip) headers['Accept-Encoding'] = 'gzip';
    const req = request({ host: '127.0.0.1', port, path: '/api/wifi/snapshot', headers }, (res) => {
      const chunks: Buffer[] = [];
      res.on('data', (chunk: Buffer) => chunks.push(chunk));
      res.on('end', () => {
        const body = Buffer.concat(chunks);
        const text = res.headers['content-encoding'] === 'gzip' ? gunzipSync(body).toString() : body.toString();
        expect(JSON.parse(text).ok).toBe(true);
        done({ bytes: body.length, ms: performance.now() - started });
      });
    });
    req.on('error', fail);
    req.end();
  });
}

async function measure(team: Team, consultations: number): Promise<Figures> {
  const figures: Figures = new Map();
  const folder = mkdtempSync(join(tmpdir(), 'kuvela-chiffres-'));
  const server = new ServerProcess(serverToolPath(), join(folder, 'donnees'));
  server.launch();
  const port = await freePort();
  const origin = () => `http://127.0.0.1:${port}`;
  const pushTimes: number[] = [];
  const owner = newEnvironment('maitre', origin, async (command, args) => {
    const started = performance.now();
    const answer = await server.invoke(command, args);
    if (command.startsWith('maj_snapshot_wifi')) pushTimes.push(performance.now() - started);
    return answer;
  });
  const phone = newEnvironment('tel1', origin);
  try {
    const m = await onDevice(owner, load);
    const fallbacks = { profile: m.profile.mergeProfile(undefined), invitations: [] as unknown[] };
    await onDevice(owner, async () => {
      for (const account of team.accounts) await m.core.writeAccount(account as never);
      await seed(m, consultations);
      await m.bridge.startWifiServer(await m.snapshot.buildSnapshot(fallbacks), port);
      await m.exchange.teamExchange(fallbacks);
    });

    const p = await onDevice(phone, load);
    let received = 0;
    const counting = async (input: string, init?: RequestInit) => {
      const response = await fetch(input, init);
      received += Number(response.headers.get('content-length') ?? 0);
      return response;
    };
    const client = await onDevice(phone, async () => new p.client.TeamClient({ estSecondaire: true } as never, { addConflicts: () => undefined, fetch: counting }));
    const signIn = await nodeFetch(`${origin()}/api/wifi/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(team.credentials[0]!.body),
    }).then((r) => r.json() as Promise<{ token: string; compte: Record<string, unknown> }>);
    client.signedIn(signIn as never);

    const plain = await rawSnapshot(port, signIn.token, false);
    const compressed = await rawSnapshot(port, signIn.token, true);
    figures.set('first sync, uncompressed: bytes', { value: plain.bytes, unit: 'B' });
    figures.set('first sync, uncompressed: fetch and parse', { value: plain.ms, unit: 'ms' });
    figures.set('first sync, gzip: bytes', { value: compressed.bytes, unit: 'B' });
    figures.set('first sync, gzip: fetch, inflate and parse', { value: compressed.ms, unit: 'ms' });
    received = 0;
    const first = await onDevice(phone, () => withStall(() => client.refreshSnapshot()));
    figures.set("first sync, the phone's client (as the browser fetches it)", { value: first.ms, unit: 'ms', parts: { 'bytes received': received } });

    // One change on the owner's computer, of a record halfway down the table: written,
    // pushed, then a phone refresh.
    const edited = consultation(Math.floor(consultations / 2)).id;
    const change = await onDevice(owner, () =>
      withStall(async () => {
        await m.core.writeRecord('consultations_soins', { id: edited, notes: 'modifiée' }, 'proprietaire');
        pushTimes.length = 0;
        await m.exchange.teamExchange(fallbacks);
      }),
    );
    figures.set('owner push after one change: server time', { value: pushTimes.reduce((a, b) => a + b, 0), unit: 'ms' });
    figures.set('owner push after one change: page stall', { value: change.stall, unit: 'ms', parts: { 'whole exchange': change.ms } });
    received = 0;
    const refresh = await onDevice(phone, () => withStall(() => client.refreshSnapshot()));
    figures.set('phone refresh after one change: bytes', { value: received, unit: 'B' });
    figures.set('phone refresh after one change: fetch and apply', { value: refresh.ms, unit: 'ms', parts: { 'page stall': refresh.stall } });
    expect(client.state.tables!.consultations_soins!.find((r) => r.id === edited)?.notes).toBe('modifiée');

    received = 0;
    pushTimes.length = 0;
    for (let i = 0; i < IDLE_REFRESHES; i++) {
      await onDevice(owner, () => m.exchange.teamExchange(fallbacks));
      await onDevice(owner, () => m.exchange.teamExchange(fallbacks));
      await onDevice(phone, () => client.refreshSnapshot());
    }
    figures.set('idle minute: bytes a phone receives', { value: received, unit: 'B', parts: { 'owner pushes': pushTimes.length } });
  } finally {
    await server.kill();
    rmSync(folder, { recursive: true, force: true });
  }
  return figures;
}

function print(sizes: number[], runs: Figures[]): void {
  const first = runs[0]!;
  const last = runs.at(-1)!;
  console.log(`\nteam exchange at ${sizes.join(' and ')} consultations (${OTHER_MODULE_RECORDS} in each other module)`);
  for (const [step, figure] of first) {
    const values = runs.map((run) => run.get(step)!);
    const shown = values.map((v) => `${v.value.toFixed(v.unit === 'ms' ? 1 : 0)} ${v.unit}`).join(' | ');
    const ratio = runs.length > 1 && figure.value > 0 ? last.get(step)!.value / figure.value : null;
    const parts = values
      .map((v) => (v.parts ? Object.entries(v.parts).map(([k, n]) => `${k} ${n.toFixed(1)}`).join(', ') : ''))
      .filter(Boolean)
      .join(' | ');
    console.log(`  ${step}: ${shown}${ratio === null ? '' : `  (ratio ${ratio.toFixed(1)}x)`}${parts ? `  [${parts}]` : ''}`);
    if (ratio !== null && ratio > RATIO_TO_NAME) console.log(`    OVER ${RATIO_TO_NAME}x: ${step}`);
  }
}

let team: Team;
const nodeFetch = globalThis.fetch;

beforeAll(async () => {
  if (SIZES.length === 0) return;
  installPageGlobals(globalThis.fetch);
  team = await makeTeam();
});

it.runIf(SIZES.length > 0)(`exchange figures at ${SIZES.join(', ')} consultations`, { timeout: 0 }, async () => {
  const runs: Figures[] = [];
  for (const size of SIZES) runs.push(await measure(team, size));
  print(SIZES, runs);
});
