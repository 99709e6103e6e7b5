import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startApp } from './lib/app.mjs';
import { startPhone } from './lib/phone.mjs';

// The owner's window runs the Wi-Fi server through the bridge; a collaborator
// is played by plain HTTP requests to 127.0.0.1, and by a phone's browser for the page.
const snapshot = {
  app_nom: 'Kuvela Centre Soins Pro',
  app_version: '2.1.0',
  identifiant_paquet: 'com.kuvela.centre_soins',
  structure: { nomOrganisme: 'Centre de Santé Espoir' },
  comptes: [
    { id: 'a1', identifiant: 'awa', role: 'gestionnaire', actif: true, sel_hex: '00'.repeat(16), pin_hash_hex: 'ab'.repeat(32) },
  ],
  invitations: [],
  tables: { consultations: [], pharmacie: [] },
  tombstones: [],
};

describe('Wi-Fi server from the desktop window', () => {
  let app;
  let base;
  before(async () => {
    app = await startApp({ width: 1000, height: 700 });
  });
  after(async () => {
    await app?.invokeCommand('arreter_serveur_wifi', {});
    await app?.stop();
  });

  test('start, collaborator sign-in and change, pull, revoke, stop', async () => {
    const started = await app.invokeCommand('demarrer_serveur_wifi', { port: 0, snapshotJson: JSON.stringify(snapshot) });
    assert.equal(started.ok, true, started.message);
    const status = JSON.parse(started.value);
    assert.equal(status.actif, true);
    base = `http://127.0.0.1:${status.port}`;

    const info = await (await fetch(`${base}/api/wifi/info`)).json();
    assert.equal(info.structure_nom, 'Centre de Santé Espoir');
    const page = await (await fetch(`${base}/rejoindre-equipe?invite=123456`)).text();
    assert.match(page, /<meta name="kuvela-wifi-host" content="1" \/><\/head>/);

    const login = await (
      await fetch(`${base}/api/wifi/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ identifiant: 'awa', pin_hash_hex: 'ab'.repeat(32), device_label: 'Téléphone' }),
      })
    ).json();
    assert.equal(login.ok, true);
    const auth = { Authorization: `Bearer ${login.token}`, 'Content-Type': 'application/json' };
    const change = await fetch(`${base}/api/wifi/mutate`, {
      method: 'POST',
      headers: auth,
      body: JSON.stringify({ op_uuid: 'op-1', type: 'upsert', table: 'consultations', record: { id: 'c1', patient: 'Koné' } }),
    });
    assert.equal(change.status, 200);

    const pulled = JSON.parse((await app.invokeCommand('tirer_mutations_wifi', {})).value);
    assert.equal(pulled.mutations.length, 1);
    assert.equal(pulled.mutations[0].record.patient, 'Koné');
    assert.equal(pulled.sessions.length, 1);
    assert.notEqual(pulled.sessions[0].token, login.token);

    const pushed = await app.invokeCommand('maj_snapshot_wifi', { snapshotJson: JSON.stringify(snapshot) });
    assert.equal(JSON.parse(pushed.value).ok, true);
    const refused = await app.invokeCommand('maj_snapshot_wifi', { snapshotJson: '{' });
    assert.equal(refused.ok, false);
    assert.match(refused.message, /^Snapshot JSON invalide : /);

    assert.deepEqual(await app.invokeCommand('revoquer_session_wifi', { token: pulled.sessions[0].token }), {
      ok: true,
      value: null,
    });
    const revoked = await fetch(`${base}/api/wifi/snapshot`, { headers: auth });
    assert.equal(revoked.status, 401);
    assert.equal((await revoked.json()).erreur, 'Session révoquée par le Propriétaire.');
    assert.ok(existsSync(path.join(app.dataHome, 'KUVELA', 'com.kuvela.centre_soins', 'wifi_state.json')));

    assert.deepEqual(await app.invokeCommand('arreter_serveur_wifi', {}), { ok: true, value: null });
    const stopped = JSON.parse((await app.invokeCommand('etat_serveur_wifi', {})).value);
    assert.equal(stopped.actif, false);
    assert.equal(stopped.url_base, '');
  });

  test("a phone's page takes the pieces it loads later from the server; one lost on the way is fetched again on retry", async () => {
    const started = await app.invokeCommand('demarrer_serveur_wifi', { port: 0, snapshotJson: JSON.stringify(snapshot) });
    assert.equal(started.ok, true, started.message);
    const { port } = JSON.parse(started.value);
    const phone = await startPhone();
    try {
      const page = phone.page;
      let cut = true;
      const failures = [];
      page.on('pageerror', (error) => failures.push(String(error)));
      // The join screen is a piece of its own: the Wi-Fi drops while it travels.
      await page.route(/\/assets\/JoinPlace-[^/]+\.js$/, (route) => (cut ? route.abort() : route.continue()));
      await phone.open(port, '/rejoindre-equipe?invite=123456');
      const failed = page.getByTestId('echec-chargement-partie');
      await failed.waitFor({ timeout: 30000 });
      assert.match(await failed.textContent(), /n'a pas pu être chargée\. Vérifiez la connexion, puis réessayez\./);
      cut = false;
      await page.getByTestId('btn-reessayer-chargement').click();
      await page.getByTestId('ecran-rejoindre-equipe').waitFor({ timeout: 30000 });
      assert.equal(await failed.count(), 0);
      assert.deepEqual(failures, []);
    } finally {
      await phone.stop();
      await app.invokeCommand('arreter_serveur_wifi', {});
    }
  });
});
