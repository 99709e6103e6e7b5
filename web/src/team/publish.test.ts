import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as core from '../core';
import { resetDatabase } from '../core/testSupport';
import { defaultProfile } from '../app';
import { publishSnapshot } from './exchange';

const SOINS = 'consultations_soins';
const fallbacks = { profile: defaultProfile(), invitations: [] };

type Pushed = { partiel?: boolean; etat_base?: string; tables: Record<string, Array<{ id: string }>>; retires?: unknown[]; tombstones?: Array<{ id: string }> };

/** A host whose server takes whole snapshots, and partial ones unless told to refuse them. */
function serverHost() {
  const server = { pushes: [] as Pushed[], refusePartial: false };
  (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__ = {
    invoke: async (command: string, args: Record<string, unknown>) => {
      if (command !== 'maj_snapshot_wifi') throw new Error(`unexpected ${command}`);
      const snapshot = JSON.parse(String(args.snapshotJson)) as Pushed;
      if (snapshot.partiel && server.refusePartial) throw new Error('Snapshot partiel refusé : le serveur attend le snapshot complet.');
      server.pushes.push(snapshot);
      return JSON.stringify({ ok: true, revision: server.pushes.length, etat: 'e1' });
    },
  };
  return server;
}

const ids = (pushed: Pushed | undefined) => (pushed?.tables[SOINS] ?? []).map((r) => r.id).sort();

beforeEach(async () => {
  await resetDatabase();
});

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__;
});

describe("the owner's push", () => {
  it('sends only the records written since the server took the last one, and everything when in doubt', async () => {
    const server = serverHost();
    await core.writeRecord(SOINS, { id: 'a' }, 'marie');
    await core.writeRecord(SOINS, { id: 'b' }, 'marie');
    await publishSnapshot(fallbacks);
    expect(server.pushes[0]).not.toHaveProperty('partiel');
    expect(ids(server.pushes[0])).toEqual(['a', 'b']);

    const steps: Array<[string, () => Promise<unknown>, Partial<Pushed> | 'whole' | 'none', string[]]> = [
      ['a creation and an edit', async () => {
        await core.writeRecord(SOINS, { id: 'c' }, 'marie');
        await core.writeRecord(SOINS, { id: 'a', patient_nom: 'Awa' }, 'marie');
      }, { partiel: true, etat_base: 'e1', retires: [] }, ['a', 'c']],
      ['a deletion names the record gone and sends the markers', () => core.deleteRecords(SOINS, ['b'], 'marie'),
        { retires: [{ table: SOINS, id: 'b' }], tombstones: [expect.objectContaining({ id: 'b' })] }, []],
      ['a record turned into practice leaves', () => core.writeRecord(SOINS, { id: 'c' }, 'marie', true),
        { retires: [{ table: SOINS, id: 'c' }] }, []],
      ['nothing written, nothing sent', async () => undefined, 'none', []],
      ['a refused partial push is followed by the whole snapshot', async () => {
        server.refusePartial = true;
        await core.writeRecord(SOINS, { id: 'd' }, 'marie');
      }, 'whole', ['a', 'd']],
      ['a write that names no records (a restore, an import) makes the next push whole', async () => {
        server.refusePartial = false;
        core.markStoresChanged([SOINS]);
        await core.writeRecord(SOINS, { id: 'e' }, 'marie');
      }, 'whole', ['a', 'd', 'e']],
      ['then partial again', () => core.writeRecord(SOINS, { id: 'f' }, 'marie'), { partiel: true }, ['f']],
    ];
    for (const [name, change, expected, sent] of steps) {
      const before = server.pushes.length;
      await change();
      await publishSnapshot(fallbacks);
      if (expected === 'none') {
        expect(server.pushes.length, name).toBe(before);
        continue;
      }
      const pushed = server.pushes.at(-1)!;
      if (expected === 'whole') expect(pushed, name).not.toHaveProperty('partiel');
      else expect(pushed, name).toMatchObject(expected);
      expect(ids(pushed), name).toEqual(sent);
    }
    await publishSnapshot(fallbacks, true);
    expect(server.pushes.at(-1), 'asked for in full').not.toHaveProperty('partiel');
  });
});
