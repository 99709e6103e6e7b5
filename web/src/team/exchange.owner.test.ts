import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as core from '../core';
import { resetDatabase } from '../core/testSupport';
import { defaultProfile } from '../app/profile';
import { teamExchange } from './exchange';

const fallbacks = () => ({ profile: defaultProfile(), invitations: [] });

/** A host whose pull answers `pull` and whose pushes are refused while `refusing` says so. */
function host(pull: object) {
  const state = { refusing: false, pushed: 0 };
  (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__ = {
    invoke: async (command: string) => {
      if (command === 'lire_mutations_wifi') return JSON.stringify(pull);
      if (command === 'acquitter_mutations_wifi') return JSON.stringify({ ok: true, restantes: 0 });
      if (state.refusing) throw new Error('Snapshot JSON invalide : fin inattendue');
      state.pushed++;
      return JSON.stringify({ ok: true, revision: 3 });
    },
  };
  return state;
}

beforeEach(resetDatabase);
afterEach(() => {
  delete (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__;
});

describe("the owner's exchange", () => {
  it('publishes again after one refused push', async () => {
    const server = host({ mutations: [], sessions: [], revision: 1 });
    server.refusing = true;
    expect(await teamExchange(fallbacks())).toBeNull();
    server.refusing = false;
    await core.writeRecord('consultations_soins', { id: 'a', patient_nom: 'Awa' }, 'proprietaire');
    expect(await teamExchange(fallbacks())).not.toBeNull();
    expect(server.pushed).toBe(1);
  });

  it("keeps the owner's account when the server's copy carries no first access of its own", async () => {
    // Revoked by the owner, PIN changed on the owner's computer: the server still has the old copy.
    const own = { id: 'c1', identifiant: 'awa', premier_acces: false, actif: false, sel_hex: 'bb', pin_hash_hex: 'p2' };
    await core.writeAccount(own);
    host({
      mutations: [],
      // Sent because another colleague's first access raised the server's flag.
      comptes_maj: [{ ...own, actif: true, pin_hash_hex: 'p1' }, { id: 'c2', premier_acces: false }],
      sessions: [],
      revision: 2,
    });
    const outcome = await teamExchange(fallbacks());
    expect(outcome?.accountsChanged).toBe(false);
    expect(await core.readAccounts()).toEqual([own]);
  });
});
