import { beforeEach, describe, expect, it } from 'vitest';
import { clearAttempts, readAttempts, recordFailure } from './pinAttempts';
import { unlockCandidates } from './sessionLock';

const account = (identifiant: string, role: string, actif = true) => ({ identifiant, role, actif });

describe('unlock candidates', () => {
  it('offers active accounts, the owner first, then by identifier', () => {
    const offered = unlockCandidates([
      account('zoe', 'operateur'),
      account('awa', 'lecteur'),
      account('chef', 'proprietaire'),
      account('bruno', 'gestionnaire', false),
    ]);
    expect(offered.map((a) => a.identifiant)).toEqual(['chef', 'awa', 'zoe']);
  });
});

describe('wrong PIN attempts', () => {
  beforeEach(() => sessionStorage.clear());

  it('count up across reads and set the wait from the schedule', () => {
    const t = 1_000_000;
    for (let i = 0; i < 3; i++) expect(recordFailure(t).jusqua).toBe(t);
    expect(recordFailure(t)).toEqual({ echecs: 4, jusqua: t + 2000 });
    expect(recordFailure(t).jusqua).toBe(t + 4000);
    clearAttempts();
    expect(readAttempts()).toEqual({ echecs: 0, jusqua: 0 });
  });

  it('treat a damaged record as no failure', () => {
    sessionStorage.setItem('kuvela-pin-attente-v1', '{"echecs":"x"');
    expect(readAttempts()).toEqual({ echecs: 0, jusqua: 0 });
    sessionStorage.setItem('kuvela-pin-attente-v1', '{"echecs":-4,"jusqua":"soon"}');
    expect(readAttempts()).toEqual({ echecs: 0, jusqua: 0 });
  });
});
