import 'fake-indexeddb/auto';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { resetDatabase } from '../core/testSupport';
import { answer, startLoopbackServer, type LoopbackServer } from './loopbackServer';
import { makeTestKey, signedManifest } from './testSupport';
import { UpdateCentre } from './UpdateCentre';

const key = makeTestKey();
const installer = Uint8Array.from({ length: 2048 }, (_, i) => i % 251);
const MANIFEST = '/wp-json/kuvela/v2/update/manifest';
let server: LoopbackServer;

beforeAll(async () => {
  server = await startLoopbackServer();
});
afterAll(() => server.close());
beforeEach(async () => {
  await resetDatabase();
  localStorage.clear();
  server.routes.clear();
});
afterEach(cleanup);

function showCentre() {
  render(<UpdateCentre identifiant="admin" options={{ origin: server.origin, publicKeys: [key.publicBase64Url], timeoutMs: 500 }} />);
}

function offer(fields = {}) {
  const manifest = signedManifest(key, installer, { download_url: `${server.origin}/kuvela.deb`, ...fields });
  server.routes.set(MANIFEST, answer(200, JSON.stringify(manifest)));
  return manifest;
}

describe('UpdateCentre', () => {
  it('offline: the no-connection error at once, and retry checks again', async () => {
    showCentre();
    expect(screen.getByTestId('maj-version-actuelle').textContent).toBe('2.1.0');
    expect(screen.getByText(/100 % hors ligne par défaut/)).toBeTruthy();
    fireEvent.click(screen.getByTestId('btn-verifier-mises-a-jour'));
    expect(screen.getByTestId('btn-verifier-mises-a-jour').textContent).toContain('Vérification…');
    expect((screen.getByTestId('btn-verifier-mises-a-jour') as HTMLButtonElement).disabled).toBe(true);
    const error = await screen.findByTestId('erreur-maj');
    expect(error.textContent).toContain('Connexion Internet indisponible pour le moment.');
    expect(screen.queryByTestId('statut-verification-maj')).toBeNull();
    offer();
    fireEvent.click(screen.getByTestId('btn-reessayer-maj'));
    await screen.findByTestId('carte-maj-disponible');
    expect(screen.queryByTestId('erreur-maj')).toBeNull();
  });

  it('a verified version can be installed; a failed download is retried as a download', async () => {
    const manifest = offer();
    showCentre();
    fireEvent.click(screen.getByTestId('btn-verifier-mises-a-jour'));
    const card = await screen.findByTestId('carte-maj-disponible');
    expect(screen.getByTestId('statut-verification-maj').textContent).toMatch(/^Nouvelle version 2\.2\.0 disponible et vérifiée\./);
    expect(card.textContent).toContain(`Empreinte vérifiée : ${String(manifest.sha256_binaire).slice(0, 16)}…`);
    expect(card.textContent).toContain('Taille : 0.0 Mo');
    expect(screen.getByText(/Dernière vérification : \d\d\/\d\d\/\d{4}/)).toBeTruthy();

    server.routes.set('/kuvela.deb', answer(503, 'indisponible'));
    fireEvent.click(screen.getByTestId('btn-installer-maj'));
    const error = await screen.findByTestId('erreur-maj');
    expect(error.textContent).toContain('Le téléchargement a été interrompu (code 503).');
    expect(screen.getByTestId('barre-progression-maj').textContent).toContain('2 %');

    server.routes.set('/kuvela.deb', answer(200, installer));
    const checksBefore = server.requests.filter((r) => r === MANIFEST).length;
    fireEvent.click(screen.getByTestId('btn-reessayer-maj'));
    await waitFor(() =>
      expect(screen.getByTestId('statut-verification-maj').textContent).toContain('vérifié (SHA-256 conforme)'),
    );
    expect(server.requests.filter((r) => r === MANIFEST).length).toBe(checksBefore);
    expect(screen.getByTestId('barre-progression-maj').textContent).toContain('100 %');
  });

  it('filters the release notes by category', () => {
    showCentre();
    const block = () => screen.getByTestId('bloc-version-2.1.0');
    expect(within(block()).getByText('5 points')).toBeTruthy();
    fireEvent.click(screen.getByTestId('filtre-maj-corrections'));
    expect(within(block()).getByText('1 point')).toBeTruthy();
    expect(block().querySelectorAll('li')).toHaveLength(1);
    expect(screen.getByTestId('filtre-maj-corrections').getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(screen.getByTestId('filtre-maj-corrections'), { key: 'ArrowRight' });
    expect(screen.getByTestId('filtre-maj-tout').getAttribute('aria-selected')).toBe('true');
    expect(block().textContent).toContain('Version 2.1.0 — 01/12/2026 (Version actuelle)');
  });
});

describe('InstalledVersionCard', () => {
  it('greets an upgrade until acknowledged, then opens the release notes', async () => {
    localStorage.setItem('kuvela-last-seen-app-version', '2.0.5');
    const { InstalledVersionCard } = await import('./InstalledVersionCard');
    const opened: string[] = [];
    render(<InstalledVersionCard onReadNotes={() => opened.push('mises_a_jour')} />);
    expect(screen.getByTestId('carte-version-installee').textContent).toContain('Version 2.1.0 installée');
    expect(localStorage.getItem('kuvela-post-update-welcome-version')).toBe('2.1.0');
    fireEvent.click(screen.getByText('Lire le journal des mises à jour'));
    expect(opened).toEqual(['mises_a_jour']);
    expect(screen.queryByTestId('carte-version-installee')).toBeNull();
    expect(localStorage.getItem('kuvela-post-update-welcome-version')).toBeNull();
  });
});
