import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  deleteRecords,
  readLatestAuditEntries,
  readRecords,
  writeRecord,
  type RecordValues,
} from '../core';
import { resetDatabase } from '../core/testSupport';
import type { RemoteChangeAnswer, RemoteChangeRequest } from '../app';
import {
  LOCAL_WRITE_FAILED_MESSAGE,
  removeRecords,
  saveRecord,
  type WriteTarget,
} from './writePath';

const table = 'consultations_soins';
const CONFLICT = 'Conflit détecté : choisissez la version dans la fenêtre de résolution.';
const OFFLINE = 'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.';
const WRITE_REFUSED = "Enregistrement refusé par l'appareil maître.";
const DELETE_REFUSED = "Suppression refusée par l'appareil maître.";
const localStore = { writeRecord, deleteRecords };

function remoteAnswering(...answers: Array<RemoteChangeAnswer | Error>) {
  const requests: RemoteChangeRequest[] = [];
  const remote = async (request: RemoteChangeRequest) => {
    requests.push(request);
    const answer = answers[Math.min(requests.length - 1, answers.length - 1)];
    if (answer instanceof Error) throw answer;
    return answer;
  };
  return { requests, remote };
}

const collaborator = (remote: WriteTarget['remote'], practice = false): WriteTarget => ({
  table,
  user: 'amina',
  practice,
  store: localStore,
  remote,
});

beforeEach(resetDatabase);

describe('saving on the main device', () => {
  it('stores through the local store and journals the creation', async () => {
    const outcome = await saveRecord({ table, user: 'admin', practice: false, store: localStore }, { code_soin: 'CON-1' });
    expect(outcome.ok).toBe(true);
    expect(outcome.record).toMatchObject({ code_soin: 'CON-1', version_enregistrement: 1 });
    const [entry] = await readLatestAuditEntries(1);
    expect(entry).toMatchObject({ action: 'CREATION', utilisateur: 'admin' });
  });

  it('reports a store failure in French instead of throwing', async () => {
    const failing = { ...localStore, writeRecord: () => Promise.reject(new Error('QuotaExceededError')) };
    const outcome = await saveRecord({ table, user: 'admin', practice: false, store: failing }, { code_soin: 'X' });
    expect(outcome).toEqual({ ok: false, message: LOCAL_WRITE_FAILED_MESSAGE });
  });

  it('writes practice records locally even on a collaborator device', async () => {
    const { requests, remote } = remoteAnswering({ ok: true });
    const outcome = await saveRecord(collaborator(remote, true), { code_soin: 'P' });
    expect(outcome.ok).toBe(true);
    expect(requests).toEqual([]);
    expect(await readRecords(table)).toMatchObject([{ code_soin: 'P', est_formation: true }]);
  });
});

describe('saving from a collaborator device', () => {
  const previous: RecordValues = { id: 'rec-1', cree_le: '2026-01-02T03:04:05.000Z', version_enregistrement: 3 };

  it('sends the full record with the next version and its base version', async () => {
    const { requests, remote } = remoteAnswering({ ok: true });
    await saveRecord(collaborator(remote), { id: 'rec-1', code_soin: 'C' }, 3, previous);
    const [request] = requests;
    expect(request).toMatchObject({ type: 'upsert', table, base_version: 3 });
    expect(request.record).toMatchObject({
      id: 'rec-1',
      code_soin: 'C',
      version_enregistrement: 4,
      cree_le: '2026-01-02T03:04:05.000Z',
      est_formation: false,
    });
    expect(request.record!.op_uuid).toMatch(/^[0-9a-f-]{36}$/);
  });

  describe('on the clock', () => {
    beforeEach(() => vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-11-29T08:17:43.256Z') }));
    afterEach(() => vi.useRealTimers());

    it('stamps the change with the current instant, not the creation instant', async () => {
      const { requests, remote } = remoteAnswering({ ok: true });
      await saveRecord(collaborator(remote), { id: 'rec-1', code_soin: 'C' }, 3, previous);
      expect(requests[0].record).toMatchObject({
        cree_le: '2026-01-02T03:04:05.000Z',
        modifie_le: '2026-11-29T08:17:43.256Z',
      });
    });
  });

  it('gives a new record an id, version 1 and a creation instant', async () => {
    const { requests, remote } = remoteAnswering({ ok: true });
    await saveRecord(collaborator(remote), { code_soin: 'N' });
    const record = requests[0].record!;
    expect(record.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(record).toMatchObject({ version_enregistrement: 1 });
    expect(record.cree_le).toBe(record.modifie_le);
    expect(requests[0].base_version).toBeUndefined();
  });

  const stored = { id: 'srv', code_soin: 'S' };
  it.each<[string, RemoteChangeAnswer | Error, object]>([
    ['a conflict', { ok: false, conflit: true }, { ok: false, conflit: true, message: CONFLICT }],
    ['a conflict with its message', { ok: false, conflit: true, message: 'Conflit 409' }, { ok: false, conflit: true, message: 'Conflit 409' }],
    ['offline', { ok: true, horsLigne: true }, { ok: true, message: OFFLINE }],
    ['offline with its message', { ok: true, horsLigne: true, message: 'Hors ligne.' }, { ok: true, message: 'Hors ligne.' }],
    ['an acceptance with a record', { ok: true, record: stored }, { ok: true, record: stored }],
    ['a refusal', { ok: false }, { ok: false, message: WRITE_REFUSED }],
    ['a refusal with its message', { ok: false, message: 'Rôle refusé.' }, { ok: false, message: 'Rôle refusé.' }],
    ['a thrown error', new Error('network'), { ok: false, message: WRITE_REFUSED }],
  ])('maps %s', async (_name, answer, expected) => {
    const { remote } = remoteAnswering(answer);
    const outcome = await saveRecord(collaborator(remote), { code_soin: 'C' });
    expect(outcome).toMatchObject(expected);
    expect(outcome.ok).toBe((expected as { ok: boolean }).ok);
  });

  it('keeps the built record when offline or accepted without one', async () => {
    for (const answer of [{ ok: true, horsLigne: true }, { ok: true }]) {
      const { requests, remote } = remoteAnswering(answer);
      const outcome = await saveRecord(collaborator(remote), { code_soin: 'B' });
      expect(outcome.record).toBe(requests[0].record);
    }
  });
});

describe('deleting', () => {
  it('deletes every id on the main device in one operation and journal entry', async () => {
    const target: WriteTarget = { table, user: 'admin', practice: false, store: localStore };
    await writeRecord(table, { id: 'a' }, 'admin');
    await writeRecord(table, { id: 'b' }, 'admin');
    expect(await removeRecords(target, ['a', 'b'])).toEqual({ ok: true, deleted: ['a', 'b'] });
    expect(await readRecords(table)).toEqual([]);
    const [entry] = await readLatestAuditEntries(1);
    expect(entry).toMatchObject({ action: 'SUPPRESSION_GROUPEE', details: 'nb=2' });
  });

  it('sends one remote deletion per id and stops at the first refusal', async () => {
    const { requests, remote } = remoteAnswering({ ok: true }, { ok: true, horsLigne: true }, { ok: false }, { ok: true });
    const { remote: conflicting } = remoteAnswering({ ok: false, conflit: true, message: CONFLICT });
    expect(await removeRecords(collaborator(conflicting), ['a'])).toEqual({ ok: false, deleted: [], conflit: true, message: CONFLICT });
    const seen = new Map([['a', 4], ['c', 1]]);
    const outcome = await removeRecords(collaborator(remote), ['a', 'b', 'c', 'd'], (id) => seen.get(id));
    // Each deletion names the version this device showed, so that a newer edit elsewhere is a conflict.
    expect(requests).toEqual([
      { type: 'delete', table, id: 'a', base_version: 4 },
      { type: 'delete', table, id: 'b', base_version: undefined },
      { type: 'delete', table, id: 'c', base_version: 1 },
    ]);
    expect(outcome).toEqual({ ok: false, deleted: ['a', 'b'], message: DELETE_REFUSED });
  });
});
