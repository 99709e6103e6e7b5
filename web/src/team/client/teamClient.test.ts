// @vitest-environment node
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConflictQueue, type SyncConflict } from '../conflicts/queue';
import { MemoryStorage } from './memoryStorage';
import { ClientStorage, CONFLICTS_KEY, QUEUE_KEY, REFUSALS_KEY, TOKEN_KEY } from './storage';
import { TeamClient, type ClientOptions } from './teamClient';
import { SIGNED_OUT_MESSAGE } from './useCollaborator';

// A stand-in team server on loopback: the snapshot route (with or without ETag) and the
// change route, answering each change as scripted by the record's patient name.
interface Stand {
  server: Server;
  origin: string;
  requests: Array<{ method: string; url: string; query: string; headers: IncomingMessage['headers']; body: Record<string, unknown> }>;
  revision: number;
  etags: boolean;
  tables: Record<string, unknown[]>;
  /** Patient names of the accepted changes, in the order their answers left. */
  answered: string[];
  /** While true the server hangs up on every request, as a vanished Wi-Fi would. */
  down: boolean;
}

/** The stand's sessions: token → account. */
const ACCOUNTS: Record<string, { identifiant: string; role: string }> = {
  'Bearer jeton': { identifiant: 'awa', role: 'operateur' },
  'Bearer jeton-jean': { identifiant: 'jean', role: 'operateur' },
};

let stand: Stand;

function reply(res: ServerResponse, status: number, body: unknown, headers: Record<string, string> = {}) {
  res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store', ...headers });
  res.end(status === 304 ? undefined : JSON.stringify(body));
}

async function startStand(etags: boolean): Promise<Stand> {
  const s = { requests: [], answered: [], down: false, revision: 1, etags, tables: { consultations_soins: [{ id: 'r1', version_enregistrement: 3 }] } } as unknown as Stand;
  s.server = createServer((req, res) => {
    let raw = '';
    req.on('data', (chunk) => (raw += chunk));
    req.on('end', () => {
      const body = raw ? JSON.parse(raw) : {};
      if (s.down) return req.socket.destroy();
      // Routes match on the path: a query the stand does not know is ignored, as by a server without deltas.
      const [url, query = ''] = req.url!.split('?');
      s.requests.push({ method: req.method!, url: url!, query, headers: req.headers, body });
      if (url === '/api/wifi/logout') return reply(res, 200, { ok: true });
      const compte = ACCOUNTS[req.headers.authorization ?? ''];
      if (url === '/api/wifi/snapshot') {
        if (!compte) return reply(res, 401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' });
        const etag = `"rev-${s.revision}"`;
        if (s.etags && req.headers['if-none-match'] === etag) {
          res.writeHead(304, { ETag: etag, 'Cache-Control': 'no-store' });
          return res.end();
        }
        return reply(
          res,
          200,
          { ok: true, revision: s.revision, compte, structure: {}, tables: s.tables },
          s.etags ? { ETag: etag } : {},
        );
      }
      const name = String((body.record as Record<string, unknown> | undefined)?.patient_nom ?? '');
      if (name === 'coupure') return req.socket.destroy();
      if (name === 'lecteur') return reply(res, 403, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' });
      if (name === 'conflit' && body.force !== true) return reply(res, 409, { ok: false, conflit: true, current: { id: body.record.id, version_enregistrement: 4, patient_nom: 'maître' } });
      if (name === 'revoque') return reply(res, 401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' });
      const accept = () => {
        s.answered.push(name);
        // A server that had other changes of the record gives versions of its own.
        const version = name === 'v40' ? 40 : Number(body.base_version ?? 0) + 1;
        reply(res, 200, { ok: true, record: { ...body.record, version_enregistrement: version }, revision: ++s.revision });
      };
      // A slow answer: a change posted behind it without waiting would arrive first.
      if (name.startsWith('lent')) return void setTimeout(accept, 100);
      return accept();
    });
  });
  await new Promise<void>((resolve) => s.server.listen(0, '127.0.0.1', resolve));
  s.origin = `http://127.0.0.1:${(s.server.address() as AddressInfo).port}`;
  // Node's own fetch, as the page's relative addresses resolve against the server that served it.
  vi.stubGlobal('fetch', (url: string, init?: RequestInit) => nodeFetch(`${s.origin}${url}`, init));
  return s;
}

const nodeFetch = globalThis.fetch;

vi.stubGlobal('localStorage', new MemoryStorage());
vi.stubGlobal('sessionStorage', new MemoryStorage());

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

afterEach(async () => {
  await new Promise((resolve) => stand?.server.close(resolve));
});

function signedClient(conflicts: SyncConflict[] = [], conditionalRefresh = true): TeamClient {
  const client = new TeamClient({ estSecondaire: true }, { addConflicts: (list) => conflicts.push(...list), conditionalRefresh });
  client.signedIn({ token: 'jeton', compte: { identifiant: 'awa', role: 'operateur' } });
  return client;
}

const upsert = (patient: string, id = patient) => ({
  type: 'upsert' as const,
  table: 'consultations_soins',
  record: { id, op_uuid: `op-${patient}`, patient_nom: patient },
  base_version: 3,
});

/** The stored offline queue a page left behind when the server went silent. */
function storeQueued(changes: Array<ReturnType<typeof upsert>>): void {
  const queued = changes.map((c) => ({ ...c, op_uuid: c.record.op_uuid, cree_le: '2026-11-29T08:00:00.000Z' }));
  localStorage.setItem(QUEUE_KEY, JSON.stringify(queued));
}

const mutations = () => stand.requests.filter((r) => r.url === '/api/wifi/mutate');
const queuedOps = (): string[] => JSON.parse(localStorage.getItem(QUEUE_KEY) ?? '[]').map((c: { op_uuid: string }) => c.op_uuid);

const snapshotRequests = () => stand.requests.filter((r) => r.url === '/api/wifi/snapshot');

describe('snapshot refresh', () => {
  it('sends the last ETag and treats 304 as unchanged; a new revision gives the new tables', async () => {
    stand = await startStand(true);
    const client = signedClient();
    await client.refreshSnapshot();
    await client.refreshSnapshot();
    const tablesBefore = client.state.tables;
    stand.revision = 2;
    stand.tables = { consultations_soins: [] };
    await client.refreshSnapshot();
    expect(snapshotRequests().map((r) => r.headers['if-none-match'] ?? null)).toEqual([null, '"rev-1"', '"rev-1"']);
    // Each asks for the changes since the snapshot held; this server answers in full.
    expect(snapshotRequests().map((r) => r.query)).toEqual(['', 'depuis=rev-1', 'depuis=rev-1']);
    expect(tablesBefore!.consultations_soins).toHaveLength(1);
    expect(client.state.tables!.consultations_soins).toEqual([]);
    expect(client.state).toMatchObject({ online: true, revision: 2 });
  });

  it.each([
    ['a server that sends no ETag', false, true],
    ['a client told not to use the condition', true, false],
  ])('with %s every refresh asks for the whole snapshot', async (_, etags, conditional) => {
    stand = await startStand(etags);
    const client = signedClient([], conditional);
    for (let i = 0; i < 3; i++) await client.refreshSnapshot();
    expect(snapshotRequests().map((r) => r.headers['if-none-match'] ?? null)).toEqual([null, null, null]);
    expect(client.state.tables!.consultations_soins).toHaveLength(1);
  });

  it('a refused session goes back to the join screen with the reason and forgets the token', async () => {
    stand = await startStand(true);
    const client = new TeamClient({ estSecondaire: true }, { addConflicts: () => {} });
    client.signedIn({ token: 'autre', compte: { identifiant: 'awa' } });
    expect(sessionStorage.getItem(TOKEN_KEY)).toBe('autre');
    await client.refreshSnapshot();
    expect(client.state).toMatchObject({ token: '', compte: null, tables: null, joinMessage: 'Session révoquée par le Propriétaire.' });
    expect(sessionStorage.getItem(TOKEN_KEY)).toBeNull();
  });
});

describe('changes and the offline queue', () => {
  it('queues a change the server cannot hear, shows it at once and keeps it in storage', async () => {
    stand = await startStand(false);
    const client = signedClient();
    await client.refreshSnapshot();
    await new Promise((resolve) => stand.server.close(resolve));
    const answer = await client.sendRemoteChange(upsert('nouveau'));
    expect(answer).toMatchObject({ ok: true, horsLigne: true });
    await client.sendRemoteChange({ type: 'delete', table: 'consultations_soins', id: 'r1' });
    expect(client.state.online).toBe(false);
    expect(client.state.tables!.consultations_soins.map((r) => r.id)).toEqual(['nouveau']);
    expect(JSON.parse(localStorage.getItem(QUEUE_KEY)!).map((c: { type: string }) => c.type)).toEqual(['upsert', 'delete']);
    expect(client.state.queueLength).toBe(2);
  });

  it('sends the queue: an accepted change leaves it, a refusal is kept for its author, a lost connection keeps the change', async () => {
    stand = await startStand(false);
    storeQueued([upsert('un'), upsert('lecteur'), upsert('coupure'), upsert('quatre')]);
    const client = signedClient();
    await client.flushOfflineQueue();
    expect(queuedOps()).toEqual(['op-coupure']);
    expect(client.state).toMatchObject({ online: false, queueLength: 1 });
    expect(client.state.refusals.map((r) => [r.op_uuid, r.erreur])).toEqual([
      ['op-lecteur', 'Rôle Lecteur : accès strictement en lecture seule.'],
    ]);
    client.dismissRefusals();
    expect(client.state.refusals).toEqual([]);
    expect(JSON.parse(localStorage.getItem(REFUSALS_KEY)!)).toEqual([]);
  });

  it("posts changes of different records together, each record's changes one after the other", async () => {
    stand = await startStand(false);
    storeQueued([upsert('lent-un', 'a'), upsert('deux', 'b'), upsert('lent-trois', 'a'), upsert('quatre', 'c')]);
    const client = signedClient();
    await client.flushOfflineQueue();
    // "deux" did not wait for the slow "lent-un"; the second change of record a did.
    expect(stand.answered[0]).toBe('deux');
    expect(stand.answered.indexOf('lent-un')).toBeLessThan(stand.answered.indexOf('lent-trois'));
    expect(client.state.queueLength).toBe(0);
  });

  it('a 409 while sending the queue becomes a conflict; keeping the local version forces it over the remote one', async () => {
    stand = await startStand(false);
    const conflicts: SyncConflict[] = [];
    const change = { ...upsert('conflit', 'r1'), op_uuid: 'op-c', cree_le: '2026-11-29T08:00:00.000Z' };
    localStorage.setItem(QUEUE_KEY, JSON.stringify([change]));
    const client = signedClient(conflicts);
    await client.flushOfflineQueue();
    expect(conflicts).toEqual([
      { id: 'r1', table: 'consultations_soins', local: change.record, distant: { id: 'r1', version_enregistrement: 4, patient_nom: 'maître' }, source: 'wifi', auteur: 'awa' },
    ]);
    expect(client.state.queueLength).toBe(0);
    await client.resolveConflict({ ...conflicts[0]!, local: { ...change.record, patient_nom: 'gardé' } }, 'local');
    const forced = mutations().at(-1)!.body;
    expect(forced).toMatchObject({ type: 'upsert', force: true, base_version: 4, record: { patient_nom: 'conflit' } });
    expect(forced.op_uuid).not.toBe('op-c');
    expect(forced).not.toHaveProperty('auteur');
    expect(JSON.parse(localStorage.getItem(CONFLICTS_KEY)!)).toEqual([]);
  });

  it('a revoked session stops the run and leaves the queue as it was', async () => {
    stand = await startStand(false);
    storeQueued([upsert('revoque'), upsert('deux')]);
    const client = signedClient();
    await client.flushOfflineQueue();
    expect(client.state).toMatchObject({ token: '', joinMessage: 'Session révoquée par le Propriétaire.' });
    // Posted together, the other record's change was accepted; the refused one waits for the next session.
    expect(queuedOps()).toEqual(['op-revoque']);
  });
});

/** A second tab of the same phone: its own session storage, the device's shared local storage. */
function otherTab(compte: { identifiant: string }, token: string, options: Partial<ClientOptions> = {}): TeamClient {
  const client = new TeamClient(
    { estSecondaire: true },
    { addConflicts: () => {}, storage: new ClientStorage(localStorage, new MemoryStorage()), ...options },
  );
  client.signedIn({ token, compte });
  return client;
}

const postedNames = (id?: string) =>
  mutations()
    .map((r) => r.body as { record?: { id: string; patient_nom: string } })
    .filter((b) => id === undefined || b.record?.id === id)
    .map((b) => b.record?.patient_nom);

describe('every saved edit is sent once or kept as a conflict', () => {
  it("a direct save answered 409 becomes a conflict; the record's later edits stay with it through a reload and other sessions", async () => {
    stand = await startStand(false);
    const conflicts: SyncConflict[] = [];
    const client = signedClient(conflicts);
    expect(await client.sendRemoteChange(upsert('conflit', 'r1'))).toMatchObject({ ok: false, conflit: true });
    expect(conflicts.map((c) => [c.local.patient_nom, c.distant.patient_nom])).toEqual([['conflit', 'maître']]);
    const later = await client.sendRemoteChange({ ...upsert('plus tard', 'r1'), base_version: 4 });
    expect(later.ok).toBe(true);
    await client.periodic();
    expect(postedNames('r1')).toEqual(['conflit']);
    // The dialog's "mine" is the person's latest edit.
    expect(conflicts.at(-1)!.local.patient_nom).toBe('plus tard');

    await client.signOut(SIGNED_OUT_MESSAGE);
    expect(stand.requests.filter((r) => r.url === '/api/wifi/logout').map((r) => r.headers.authorization)).toEqual(['Bearer jeton']);
    const seenByJean: SyncConflict[] = [];
    await otherTab({ identifiant: 'jean' }, 'jeton-jean', { addConflicts: (l) => seenByJean.push(...l) }).periodic();
    expect(seenByJean).toEqual([]);
    expect(postedNames('r1')).toEqual(['conflit']);

    const back: SyncConflict[] = [];
    const reloaded = signedClient(back);
    expect(back.map((c) => c.local.patient_nom)).toEqual(['plus tard']);
    await reloaded.resolveConflict(back[0]!, 'distant');
    expect(queuedOps()).toEqual([]);
    expect(JSON.parse(localStorage.getItem(CONFLICTS_KEY)!)).toEqual([]);
    await reloaded.periodic();
    expect(postedNames('r1')).toEqual(['conflit']);
  });

  it('keeping my version while offline waits on the device, then sends the latest edit once, forced over the version seen', async () => {
    stand = await startStand(false);
    const conflicts: SyncConflict[] = [];
    const client = signedClient(conflicts);
    await client.sendRemoteChange(upsert('conflit', 'r1'));
    await client.sendRemoteChange({ ...upsert('gardé', 'r1'), base_version: 4 });
    stand.down = true;
    await client.resolveConflict(conflicts[0]!, 'local');
    expect(JSON.parse(localStorage.getItem(QUEUE_KEY)!)).toMatchObject([
      { type: 'upsert', force: true, base_version: 4, record: { id: 'r1', patient_nom: 'gardé' } },
    ]);
    expect(client.state.queueLength).toBe(1);
    stand.down = false;
    await client.periodic();
    await client.periodic();
    const sent = mutations().filter((r) => r.body.force === true);
    expect(sent.map((r) => (r.body.record as { patient_nom: string }).patient_nom)).toEqual(['gardé']);
    expect(queuedOps()).toEqual([]);
  });

  it("a record's changes never overtake each other and each goes out on the version the server gave", async () => {
    stand = await startStand(false);
    const client = signedClient();
    stand.down = true;
    await client.sendRemoteChange(upsert('v40', 'r1'));
    await client.sendRemoteChange({ ...upsert('deux', 'r1'), base_version: 4 });
    stand.down = false;
    // Back online, a new save of the same record waits behind the two queued ones.
    const third = await client.sendRemoteChange({ ...upsert('trois', 'r1'), base_version: 5 });
    expect(third.ok).toBe(true);
    await client.flushOfflineQueue();
    await client.flushOfflineQueue();
    const posted = mutations().map((r) => [(r.body.record as { patient_nom: string }).patient_nom, r.body.base_version]);
    expect(posted).toEqual([
      ['v40', 3],
      ['deux', 40],
      ['trois', 41],
    ]);
    expect(queuedOps()).toEqual([]);
  });

  it("a queued change goes only with its author's session, and its refusal is shown to that author alone", async () => {
    stand = await startStand(false);
    const awa = signedClient();
    stand.down = true;
    await awa.sendRemoteChange(upsert('lecteur', 'x'));
    await awa.signOut(SIGNED_OUT_MESSAGE);
    stand.down = false;
    const jean = otherTab({ identifiant: 'jean' }, 'jeton-jean');
    await jean.periodic();
    expect(mutations()).toEqual([]);
    expect(jean.state.queueLength).toBe(0);

    const awaAgain = signedClient();
    expect(awaAgain.state.queueLength).toBe(1);
    await awaAgain.periodic();
    expect(mutations().map((r) => r.headers.authorization)).toEqual(['Bearer jeton']);
    expect(awaAgain.state.refusals.map((r) => r.erreur)).toEqual(['Rôle Lecteur : accès strictement en lecture seule.']);
    jean.otherTabChanged();
    expect(jean.state.refusals).toEqual([]);
  });

  it("a change one tab queues while another tab sends is kept", async () => {
    stand = await startStand(false);
    storeQueued([upsert('lent-un', 'a')]);
    const sending = signedClient();
    const run = sending.flushOfflineQueue();
    await new Promise((resolve) => setTimeout(resolve, 20));
    const offline = otherTab({ identifiant: 'awa' }, 'jeton', { fetch: () => Promise.reject(new TypeError('réseau')) });
    expect(await offline.sendRemoteChange(upsert('hors-ligne', 'b'))).toMatchObject({ horsLigne: true });
    await run;
    // Sent by the running tab or still queued: never lost.
    const sentOrQueued = [...stand.answered, ...queuedOps().map((op) => op.replace('op-', ''))];
    expect(sentOrQueued.sort()).toEqual(['hors-ligne', 'lent-un']);
  });

  it('overlapping runs in one tab or two add the same conflict once', async () => {
    stand = await startStand(false);
    storeQueued([upsert('conflit', 'r1')]);
    const shown = new ConflictQueue();
    const addConflicts = (list: SyncConflict[]) => shown.add(list);
    const first = signedClient();
    const tab = new TeamClient({ estSecondaire: true }, { addConflicts });
    tab.signedIn({ token: 'jeton', compte: { identifiant: 'awa' } });
    const second = otherTab({ identifiant: 'awa' }, 'jeton', { addConflicts });
    await Promise.all([tab.periodic(), tab.periodic(), second.periodic(), first.periodic()]);
    expect(shown.list).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem(CONFLICTS_KEY)!)).toHaveLength(1);
  });
});
