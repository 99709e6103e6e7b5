import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { checkForUpdate } from './check';
import { answer, stall, startLoopbackServer, type LoopbackServer } from './loopbackServer';
import { LAST_CHECK_KEY } from './storageKeys';
import { makeTestKey, signedManifest } from './testSupport';

const NO_CONNECTION =
  'Connexion Internet indisponible pour le moment. Vous pouvez continuer à travailler normalement sans Internet et réessayer plus tard.';

const FIRST = '/wp-json/kuvela/v2/update/manifest';
const SECOND = '/index.php?rest_route=/kuvela/v2/update/manifest';
const key = makeTestKey();
const installer = new TextEncoder().encode('paquet de la version 2.2.0');
const json = (value: unknown) => answer(200, JSON.stringify(value), { 'Content-Type': 'application/json' });
const scope = globalThis as Record<string, unknown>;

let server: LoopbackServer;
beforeAll(async () => {
  server = await startLoopbackServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.routes.clear();
  server.requests.length = 0;
  server.queries.length = 0;
  localStorage.clear();
});
afterEach(() => {
  delete scope.__KUVELA__;
});

const check = (timeoutMs = 2000) => checkForUpdate({ origin: server.origin, publicKeys: [key.publicBase64Url], timeoutMs });

describe('checkForUpdate', () => {
  it('announces a newer signed version and remembers the check', async () => {
    const manifest = signedManifest(key, installer);
    server.routes.set(FIRST, json(manifest));
    const before = Date.now();
    const result = await check();
    expect(result).toMatchObject({ ok: true, miseAJourDisponible: true, versionActuelle: '2.1.0', derniereVersion: '2.2.0' });
    expect(result.message.startsWith('Nouvelle version 2.2.0 disponible et vérifiée. ')).toBe(true);
    expect(result.manifeste).toEqual(manifest);
    expect(Number(localStorage.getItem(LAST_CHECK_KEY))).toBeGreaterThanOrEqual(before);
    expect(server.queries).toEqual(['?app=centre-soins&current=2.1.0&platform=android']);
  });

  const outcomes: [string, unknown, Record<string, unknown>][] = [
    ['nothing to offer, with a message', { ok: false, message: 'Aucune version pour cette plateforme.' },
      { ok: true, miseAJourDisponible: false, derniereVersion: '2.1.0', message: 'Aucune version pour cette plateforme.' }],
    ['no latest version', { ok: true },
      { ok: true, miseAJourDisponible: false, derniereVersion: '2.1.0', message: 'Vous utilisez déjà la dernière version certifiée (2.1.0).' }],
    ['the same version', { ...signedManifest(key, installer, { latest_version: 'v2.1.0' }) },
      { ok: true, miseAJourDisponible: false, derniereVersion: 'v2.1.0', message: 'Votre application est à jour (version 2.1.0). Vos données restent 100 % hors ligne.' }],
    ['a newer version not certified', signedManifest(key, installer, { statut_certification: 'EN_COURS' }),
      { ok: false, miseAJourDisponible: false, derniereVersion: '2.1.0', message: "Cette version n'est pas encore certifiée à 100 % par KUVELA." }],
    ['a newer version signed over another version_code', { ...signedManifest(key, installer), version_code: 999 },
      { ok: false, miseAJourDisponible: false, derniereVersion: '2.1.0', message: 'Signature numérique Ed25519 refusée par votre application.' }],
  ];
  it.each(outcomes)('a manifest read ends the check: %s', async (_name, manifest, expected) => {
    server.routes.set(FIRST, json(manifest));
    const result = await check();
    expect(result).toMatchObject(expected);
    expect(result.manifeste === undefined).toBe(expected.derniereVersion === '2.1.0');
    expect(server.requests).toEqual([FIRST]);
    expect(localStorage.getItem(LAST_CHECK_KEY)).not.toBeNull();
  });

  it('goes on to the second address when the first answers 503', async () => {
    server.routes.set(FIRST, answer(503, '{"ok":false}'));
    server.routes.set(SECOND, json(signedManifest(key, installer)));
    expect(await check()).toMatchObject({ ok: true, miseAJourDisponible: true });
    expect(server.requests).toEqual([FIRST, SECOND]);
  });

  const failures: [string, () => void][] = [
    ['both addresses answer non-JSON', () => {
      server.routes.set(FIRST, answer(200, '<html>portail captif</html>'));
      server.routes.set(SECOND, answer(200, 'pas du JSON'));
    }],
    ['both answer an empty body', () => {
      server.routes.set(FIRST, answer(200, '   '));
      server.routes.set(SECOND, answer(204, ''));
    }],
    ['both stall', () => {
      server.routes.set(FIRST, stall);
      server.routes.set(SECOND, stall);
    }],
  ];
  it.each(failures)('no usable manifest when %s: the no-connection message', async (_name, arrange) => {
    arrange();
    expect(await check(300)).toEqual({
      ok: false, miseAJourDisponible: false, versionActuelle: '2.1.0', derniereVersion: '2.1.0', message: NO_CONNECTION,
    });
    expect(localStorage.getItem(LAST_CHECK_KEY)).toBeNull();
  });

  it('an endpoint that is down gives the no-connection message at once', async () => {
    const down = await startLoopbackServer();
    await down.close();
    const started = Date.now();
    const result = await checkForUpdate({ origin: down.origin, publicKeys: [key.publicBase64Url] });
    expect(result.message).toBe(NO_CONNECTION);
    expect(Date.now() - started).toBeLessThan(5000);
  });

  it('asks the desktop host first, and makes its own request only when the host got no answer', async () => {
    const manifest = signedManifest(key, installer, { platform: 'linux' });
    const asked: unknown[] = [];
    scope.__KUVELA__ = {
      core: {
        invoke: async (command: string, args: { url: string }) => {
          asked.push([command, args.url]);
          if (args.url.includes('rest_route')) return JSON.stringify({ status: 200, body: JSON.stringify(manifest), error: '' });
          throw new Error('Destination manifeste non autorisée (UNI-33).');
        },
      },
    };
    server.routes.set(FIRST, answer(500, 'erreur'));
    const result = await check();
    expect(result).toMatchObject({ ok: true, miseAJourDisponible: true });
    expect(asked.map((a) => (a as string[])[0])).toEqual(['verifier_manifeste_maj_http', 'verifier_manifeste_maj_http']);
    expect((asked[0] as string[])[1]).toContain('platform=linux');
    expect(server.requests).toEqual([FIRST]);
  });
});
