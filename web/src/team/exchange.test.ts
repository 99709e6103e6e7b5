import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as core from '../core';
import { journalEntries, resetDatabase } from '../core/testSupport';
import { defaultProfile } from '../app';
import { publishSnapshot, teamExchange } from './exchange';
import { readOwnerConflicts, resolveOwnerConflict } from './ownerConflicts';
import { applyPulledChanges, HANDLED_KEY, OWNER_CONFLICTS_KEY, RETRY_KEY } from './pulledChanges';
import type { SnapshotFallbacks } from './snapshot';
import type { SyncConflict } from './conflicts';

const SOINS = 'consultations_soins';

// Store failures are injected per record id or operation id; everything else is the real store.
const failing = new Set<string>();
vi.mock('../core', async (original) => {
  const real = await original<typeof import('../core')>();
  return {
    ...real,
    writeRecord: (table: string, values: Record<string, unknown>, user: string, practice?: boolean) =>
      failing.has(String(values.id)) || failing.has(String(values.op_uuid))
        ? Promise.reject(new Error('QuotaExceededError'))
        : real.writeRecord(table, values, user, practice),
  };
});

const upsert = (id: string, utilisateur?: string) => ({
  op_uuid: `op-${id}`,
  type: 'upsert',
  table: SOINS,
  record: { id, op_uuid: `op-${id}`, patient_nom: id },
  utilisateur,
});

beforeEach(async () => {
  failing.clear();
  await resetDatabase();
});

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__;
});

async function storedIds(): Promise<string[]> {
  return (await core.readRecords(SOINS)).map((r) => r.id).sort();
}

async function journal(): Promise<string[]> {
  return (await journalEntries()).map((e) => `${e.utilisateur} ${e.action} ${e.cible}`);
}

describe('applying pulled changes', () => {
  it('applies in order, skips a foreign table with a journal entry and keeps a failed change for later', async () => {
    await core.writeRecord(SOINS, { id: 'gone', patient_nom: 'x' }, 'marie');
    failing.add('b');
    const result = await applyPulledChanges([
      upsert('a', 'awa'),
      upsert('b', 'awa'),
      { op_uuid: 'op-x', type: 'upsert', table: 'comptes', record: { id: 'evil', role: 'proprietaire' }, utilisateur: 'awa' },
      { op_uuid: 'op-gone', type: 'delete', table: SOINS, id: 'gone', utilisateur: 'paul' },
      upsert('c'),
      { type: 'rename', table: SOINS },
    ]);
    expect(result.applied).toBe(3);
    expect(result.waiting.map((c) => c.op_uuid)).toEqual(['op-b']);
    expect(await storedIds()).toEqual(['a', 'c']);
    expect(await core.readAccounts()).toEqual([]);
    expect(await core.readMeta(RETRY_KEY)).toEqual([upsert('b', 'awa')]);
    expect((await journal()).slice(1)).toEqual([
      `awa CREATION ${SOINS}:a`,
      'awa MUTATION_WIFI_IGNOREE comptes',
      `paul SUPPRESSION_GROUPEE ${SOINS}`,
      `collab_wifi CREATION ${SOINS}:c`,
    ]);

    failing.clear();
    const retried = await applyPulledChanges([upsert('d')]);
    expect(retried).toEqual({ applied: 2, waiting: [], conflicts: [] });
    expect(await storedIds()).toEqual(['a', 'b', 'c', 'd']);
    expect(await core.readMeta(RETRY_KEY)).toEqual([]);
  });

  it('never applies an older change of a record after a newer one that came behind it', async () => {
    const edit = (op: string, patient_nom: string, id = 'r') => ({
      op_uuid: op,
      type: 'upsert',
      table: SOINS,
      record: { id, op_uuid: op, patient_nom },
      utilisateur: 'awa',
    });
    failing.add('op-old');
    const first = await applyPulledChanges([edit('op-old', 'ancien'), edit('op-new', 'nouveau'), edit('op-other', 'x', 's')]);
    expect(first.waiting.map((c) => c.op_uuid)).toEqual(['op-old', 'op-new']);
    expect(await storedIds()).toEqual(['s']);
    failing.clear();
    expect((await applyPulledChanges([])).applied).toBe(2);
    expect((await core.readRecords(SOINS)).find((r) => r.id === 'r')?.patient_nom).toBe('nouveau');
  });

  it('takes the sample and practice flags from the stored record, never from the device', async () => {
    const sample = await core.writeRecord(SOINS, { id: 'ex', est_exemple: true, patient_nom: 'Exemple' }, 'marie');
    await applyPulledChanges([
      { ...upsert('new'), record: { id: 'new', op_uuid: 'op-new', est_exemple: true, est_formation: true } },
      { ...upsert('ex'), record: { id: 'ex', op_uuid: 'op-ex', est_exemple: false, est_formation: true }, base_version: 1, base_op_uuid: sample.op_uuid },
    ]);
    const flags = (await core.readRecords(SOINS)).map((r) => [r.id, r.est_exemple, r.est_formation]);
    expect(flags.sort()).toEqual([
      ['ex', true, false],
      ['new', false, false],
    ]);
  });
  it('applies a change pulled twice only once', async () => {
    await applyPulledChanges([upsert('a')]);
    await applyPulledChanges([upsert('a')]);
    expect((await journal()).filter((l) => l.includes('CREATION') || l.includes('MODIFICATION'))).toHaveLength(1);
  });
});

describe('changes made from an older version than the owner holds', () => {
  // What the owner last published: the server saw this version and devices edited it.
  async function published(id: string) {
    return core.writeRecord(SOINS, { id, patient_nom: 'publié' }, 'marie');
  }
  const fromServer = (op: string, id: string, base: { version_enregistrement: number; op_uuid: string }, fields = {}) => ({
    op_uuid: op,
    type: 'upsert',
    table: SOINS,
    record: { id, op_uuid: op, patient_nom: 'collègue', ...fields },
    utilisateur: 'awa',
    base_version: base.version_enregistrement,
    base_op_uuid: base.op_uuid,
  });

  it('applies a change made from the version the owner holds, and keeps both versions otherwise until the owner chooses', async () => {
    const same = await published('same');
    const edited = await published('edited');
    const ownEdit = await core.writeRecord(SOINS, { id: 'edited', patient_nom: 'propriétaire' }, 'marie');
    const deleted = await published('deleted');
    await core.deleteRecords(SOINS, ['deleted'], 'marie');

    const result = await applyPulledChanges([
      fromServer('op-same', 'same', same),
      fromServer('op-edited', 'edited', edited),
      fromServer('op-deleted', 'deleted', deleted),
      { op_uuid: 'op-del', type: 'delete', table: SOINS, id: 'edited', utilisateur: 'paul', base_version: edited.version_enregistrement, base_op_uuid: edited.op_uuid },
    ]);
    expect(result.applied).toBe(1);
    const byId = new Map((await core.readRecords(SOINS)).map((r) => [r.id, r]));
    expect(byId.get('same')?.patient_nom).toBe('collègue');
    expect(byId.get('edited')).toEqual(ownEdit);
    expect(byId.has('deleted')).toBe(false);
    const kept = await readOwnerConflicts();
    expect(kept).toEqual(result.conflicts);
    expect(kept.map((c) => [c.id, c.auteur, c.local.patient_nom ?? c.local.supprime, c.distant.patient_nom ?? c.distant.supprime])).toEqual([
      ['edited', 'awa', 'propriétaire', 'collègue'],
      ['deleted', 'awa', true, 'collègue'],
      ['edited', 'paul', 'propriétaire', true],
    ]);

    const shownAgain: SyncConflict[] = [];
    const decided = [];
    for (const conflict of kept) decided.push(await resolveOwnerConflict(conflict, 'distant', 'marie', (c) => shownAgain.push(c)));
    // Paul deleted the owner's version; by the time the owner takes his deletion the record
    // holds Awa's version, which the owner must see before it goes.
    expect(decided).toEqual([true, true, false]);
    expect(shownAgain.map((c) => [c.id, c.local.patient_nom, c.distant.supprime])).toEqual([['edited', 'collègue', true]]);
    expect(await readOwnerConflicts()).toEqual([{ ...kept[2], local: shownAgain[0]!.local }]);
    expect(await resolveOwnerConflict(shownAgain[0]!, 'distant', 'marie')).toBe(true);

    const after = new Map((await core.readRecords(SOINS)).map((r) => [r.id, r]));
    expect(after.has('edited')).toBe(false);
    expect(after.get('deleted')?.patient_nom).toBe('collègue');
    expect((await core.readTombstones()).map((t) => t.id)).toEqual(['edited']);
    expect(await readOwnerConflicts()).toEqual([]);
    expect((await journal()).filter((l) => l.includes('CONFLIT'))).toEqual([`marie CONFLIT_RESOLU_DISTANT ${SOINS}:edited`]);
  });

  it("shows the owner a colleague's latest version once when the colleague edited again from their own", async () => {
    const base = await published('r');
    await core.writeRecord(SOINS, { id: 'r', patient_nom: 'propriétaire' }, 'marie');
    const first = fromServer('op-1', 'r', base, { patient_nom: 'premier' });
    const second = fromServer('op-2', 'r', { version_enregistrement: base.version_enregistrement + 1, op_uuid: 'op-1' }, { patient_nom: 'second' });
    await applyPulledChanges([first]);
    await applyPulledChanges([second, fromServer('op-other', 'r', base, { patient_nom: 'autre' })]);
    expect((await readOwnerConflicts()).map((c) => [c.op_uuid, c.distant.patient_nom])).toEqual([
      ['op-2', 'second'],
      ['op-other', 'autre'],
    ]);
  });
});

describe('teamExchange', () => {
  function fakeHost(pull: object) {
    const calls: Array<{ command: string; args: Record<string, unknown> }> = [];
    (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__ = {
      invoke: async (command: string, args: Record<string, unknown>) => {
        calls.push({ command, args });
        if (command === 'lire_mutations_wifi') return JSON.stringify(pull);
        if (command === 'acquitter_mutations_wifi') return JSON.stringify({ ok: true, restantes: 0 });
        return JSON.stringify({ ok: true, revision: 8 });
      },
    };
    return calls;
  }

  it('pulls, applies, stores the server account and invitation changes, then pushes a snapshot without practice records', async () => {
    await core.writeRecord(SOINS, { id: 'practice' }, 'marie', true);
    // Revoked by the owner since the server last heard; meanwhile the collaborator made the first access.
    const own = { id: 'c1', identifiant: 'awa', premier_acces: true, actif: false, sel_hex: 'aa', pin_hash_hex: 'p0', mot_de_passe_hash_hex: 'm0' };
    await core.writeAccount(own);
    const firstAccess = { ...own, actif: true, premier_acces: false, sel_hex: 'bb', pin_hash_hex: 'p1', mot_de_passe_hash_hex: 'm1' };
    const account = { ...firstAccess, actif: false };
    const invitations = [
      { code: '123456', statut: 'consommee', expire_le: '2026-11-29T08:30:30.123Z' },
      // Made by the owner since the server last heard from it.
      { code: '654321', statut: 'active', expire_le: '2026-11-29T08:40:00.000Z' },
    ];
    await core.writeMeta('invitations_equipe', [{ ...invitations[0], statut: 'active' }, invitations[1]]);
    const calls = fakeHost({
      mutations: [upsert('a', 'awa')],
      comptes_maj: [firstAccess, { id: 'deleted-by-the-owner', premier_acces: false }],
      invitations_maj: [{ ...invitations[0], expire_le_ms: Date.parse(invitations[0]!.expire_le) }, { code: '111111', statut: 'consommee' }],
      sessions: [{ token: 't' }],
      revision: 7,
    });
    const outcome = await teamExchange({ profile: defaultProfile(), invitations: [] });
    expect(outcome).toMatchObject({ applied: 1, accountsChanged: true, invitations, sessions: [{ token: 't' }], revision: 7 });
    expect(await core.readAccounts()).toEqual([account]);
    expect(await core.readMeta('invitations_equipe')).toEqual(invitations);
    expect(calls.map((c) => c.command)).toEqual(['lire_mutations_wifi', 'acquitter_mutations_wifi', 'maj_snapshot_wifi']);
    expect(JSON.parse(String(calls[1]!.args.opUuidsJson))).toEqual(['op-a']);
    const snapshot = JSON.parse(String(calls[2]!.args.snapshotJson));
    expect(snapshot.tables[SOINS].map((r: { id: string }) => r.id)).toEqual(['a']);
    expect(Object.keys(snapshot.tables)).toEqual(core.MODULE_TABLES);
    expect(snapshot.invitations.map((i: { code: string; expire_le_ms: number }) => [i.code, i.expire_le_ms])).toEqual([
      ['123456', Date.parse('2026-11-29T08:30:30.123Z')],
      ['654321', Date.parse('2026-11-29T08:40:00.000Z')],
    ]);
    expect(snapshot).toMatchObject({ identifiant_paquet: 'com.kuvela.centre_soins', comptes: [account] });
  });

  it('publishes the snapshot again only once something in it may have changed', async () => {
    const fallbacks: SnapshotFallbacks = { profile: defaultProfile(), invitations: [] };
    const published = (calls: ReturnType<typeof fakeHost>) =>
      calls.filter((c) => c.command === 'maj_snapshot_wifi').map((c) => String(c.args.snapshotJson));
    const calls = fakeHost({ mutations: [], sessions: [], revision: 1 });
    await teamExchange(fallbacks);
    await teamExchange(fallbacks);
    expect(published(calls)).toHaveLength(1);

    const changes: Array<[string, () => Promise<unknown>, typeof fallbacks]> = [
      ['a record saved', () => core.writeRecord(SOINS, { id: 'b', patient_nom: 'Awa' }, 'marie'), fallbacks],
      ['an account saved', () => core.writeAccount({ id: 'c2', identifiant: 'paul' }), fallbacks],
      ['the profile saved', () => core.writeSetting('structure', { nomOrganisme: 'CSI Moungali' }), fallbacks],
      ['other invitations in memory', async () => undefined, { ...fallbacks, invitations: [{ code: '1' }] }],
    ];
    for (const [i, [name, change, used]] of changes.entries()) {
      await change();
      await teamExchange(used);
      expect(published(calls), name).toHaveLength(i + 2);
    }
    const last = published(calls).at(-1)!;
    // The tables kept as text are spliced into exactly what one serialisation of the whole gives.
    expect(last).toBe(JSON.stringify(JSON.parse(last)));
    expect(JSON.parse(last)).toMatchObject({ tables: { [SOINS]: [{ id: 'b' }] }, comptes: [{ id: 'c2' }] });
    expect(JSON.parse(last).structure.nomOrganisme).toBe('CSI Moungali');

    // A pulled change is published even when applying it wrote nothing new.
    const pulledCalls = fakeHost({ mutations: [upsert('b')], sessions: [], revision: 2 });
    await teamExchange(changes.at(-1)![2]);
    expect(published(pulledCalls)).toHaveLength(1);
  });

  it('lands a push made during an exchange after the exchange\'s own, so the server ends with the newer snapshot', async () => {
    const landed: string[] = [];
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    let pushes = 0;
    (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__ = {
      invoke: async (command: string, args: Record<string, unknown>) => {
        if (command === 'lire_mutations_wifi') return JSON.stringify({ mutations: [], sessions: [], revision: 1 });
        // The exchange's push is slow; the one after it is not.
        if (pushes++ === 0) await held;
        landed.push(String(args.snapshotJson));
        return JSON.stringify({ ok: true, revision: 2 });
      },
    };
    const fallbacks: SnapshotFallbacks = { profile: defaultProfile(), invitations: [] };
    const exchange = teamExchange(fallbacks);
    await vi.waitUntil(() => pushes === 1);
    await core.writeMeta('invitations_equipe', [{ code: '654321', statut: 'active' }]);
    const invited = publishSnapshot(fallbacks, true);
    // Held long enough for a push that does not wait its turn to overtake it.
    await vi.waitUntil(() => pushes === 2, { timeout: 300 }).catch(() => undefined);
    release();
    await Promise.all([exchange, invited]);
    expect(landed.map((text) => JSON.parse(text).invitations.map((i: { code: string }) => i.code))).toEqual([[], ['654321']]);
  });

  it('lets the server forget changes only once they are in the store, and applies a change handed over again once', async () => {
    // The server keeps what it was not told to forget: the page ended before telling it.
    const pull = { mutations: [upsert('a', 'awa'), { op_uuid: 'op-d', type: 'delete', table: SOINS, id: 'gone', utilisateur: 'paul' }], sessions: [], revision: 3 };
    const calls = fakeHost(pull);
    const fallbacks = { profile: defaultProfile(), invitations: [] };
    expect((await teamExchange(fallbacks))?.applied).toBe(2);
    expect(JSON.parse(String(calls.find((c) => c.command === 'acquitter_mutations_wifi')!.args.opUuidsJson))).toEqual(['op-a', 'op-d']);
    // Edited here since; the same changes come again.
    await core.writeRecord(SOINS, { id: 'a', patient_nom: 'propriétaire' }, 'marie');
    expect((await teamExchange(fallbacks))?.applied).toBe(0);
    expect((await core.readRecords(SOINS)).map((r) => r.patient_nom)).toEqual(['propriétaire']);
    expect(await journal()).toEqual([`awa CREATION ${SOINS}:a`, `paul SUPPRESSION_GROUPEE ${SOINS}`, `marie MODIFICATION ${SOINS}:a`]);
    expect(await core.readMeta(HANDLED_KEY)).toEqual(['op-a', 'op-d']);
    expect(await core.readMeta(OWNER_CONFLICTS_KEY)).toBeUndefined();
  });

  it('keeps publishing after the server refused one push', async () => {
    const landed: string[] = [];
    let refuse = true;
    (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__ = {
      invoke: async (command: string, args: Record<string, unknown>) => {
        if (command !== 'maj_snapshot_wifi') return JSON.stringify({ ok: true });
        if (refuse) {
          refuse = false;
          throw 'Snapshot JSON invalide';
        }
        landed.push(String(args.snapshotJson));
        return JSON.stringify({ ok: true, revision: 2 });
      },
    };
    const fallbacks: SnapshotFallbacks = { profile: defaultProfile(), invitations: [] };
    await expect(publishSnapshot(fallbacks)).rejects.toBe('Snapshot JSON invalide');
    await core.writeRecord(SOINS, { id: 'after', patient_nom: 'x' }, 'marie');
    await publishSnapshot(fallbacks);
    expect(landed.map((t) => JSON.parse(t).tables[SOINS].map((r: { id: string }) => r.id))).toEqual([['after']]);
  });

  it('never takes a pulled account over the owner\'s unless it brings a first access the owner still waits for', async () => {
    const own = { id: 'c1', identifiant: 'awa', premier_acces: false, actif: false, sel_hex: 'aa', pin_hash_hex: 'p0', mot_de_passe_hash_hex: 'm0', role: 'lecteur' };
    await core.writeAccount(own);
    fakeHost({ mutations: [], comptes_maj: [{ ...own, actif: true, role: 'gestionnaire', sel_hex: 'bb', pin_hash_hex: 'p1', mot_de_passe_hash_hex: 'm1' }], sessions: [], revision: 2 });
    const outcome = await teamExchange({ profile: defaultProfile(), invitations: [] });
    expect(outcome?.accountsChanged).toBe(false);
    expect(await core.readAccounts()).toEqual([own]);
  });

  it('runs one exchange at a time and ends quietly on a host failure', async () => {
    fakeHost({ mutations: [], sessions: [], revision: 1 });
    const [first, second] = await Promise.all([
      teamExchange({ profile: defaultProfile(), invitations: [] }),
      teamExchange({ profile: defaultProfile(), invitations: [] }),
    ]);
    expect(first).not.toBeNull();
    expect(second).toBeNull();
    (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__ = { invoke: async () => Promise.reject('Serveur arrêté') };
    expect(await teamExchange({ profile: defaultProfile(), invitations: [] })).toBeNull();
  });
});
