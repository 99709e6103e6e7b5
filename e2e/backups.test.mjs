// Encrypted backups, exchange packages and the settings screen in the real desktop window.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createDecipheriv, createHash, pbkdf2Sync } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startApp } from './lib/app.mjs';
import { freshProfile } from './lib/profile.mjs';
import { DATABASE, ui } from './lib/ui.mjs';

const artifacts = path.join(path.dirname(fileURLToPath(import.meta.url)), 'artifacts');
const PIN = '482915';
const PASS = 'phrase-de-test-2026';
const SOINS = 'consultations_soins';

function helpers(app) {
  const browser = app.browser;
  const h = {
    ...ui(() => browser),
    /** The settings message without its "Fermer" button. */
    message: async () => (await h.text('message-parametres')).replace(/\s*Fermer$/, ''),
    /** Hands a file to a chooser as a person choosing it would, once its screen has loaded. */
    choose: async (id, name, text) =>
      (await h.waitFor(id)) &&
      browser.execute(
        (testId, fileName, content) => {
          const input = document.querySelector(`[data-testid="${testId}"]`);
          const transfer = new DataTransfer();
          transfer.items.add(new File([content], fileName, { type: 'application/json' }));
          input.files = transfer.files;
          input.dispatchEvent(new Event('change', { bubbles: true }));
        },
        id,
        name,
        text,
      ),
    /** Every row of one object store. */
    rows: (store) => h.readStore(store),
    put: (store, row) =>
      browser.executeAsync(
        (name, storeName, value, done) => {
          const open = indexedDB.open(name);
          open.onsuccess = () => {
            const tx = open.result.transaction(storeName, 'readwrite');
            tx.objectStore(storeName).put(value);
            tx.oncomplete = () => {
              open.result.close();
              done(true);
            };
          };
        },
        DATABASE,
        store,
        row,
      ),
    async createOwner(name) {
      await h.type('champ-pin', PIN);
      await h.click('bouton-etape-structure');
      await h.type('champ-nom-structure', name);
      await h.click('bouton-creer-proprietaire');
      await h.waitFor('ecran-accueil');
    },
    async openSettings() {
      await h.click('bouton-parametres');
      await h.waitFor('ecran-parametres');
    },
  };
  return h;
}

/** The journal checked in chain order with Node's own SHA-256. */
function chainIntact(entries) {
  const sorted = [...entries].sort((a, b) => (a.horodatage < b.horodatage ? -1 : 1));
  let previous = '0'.repeat(64);
  for (const e of sorted) {
    const seal = createHash('sha256')
      .update(`${e.hash_precedent}|${e.horodatage}|${e.utilisateur}|${e.action}|${e.cible}|${e.details}`)
      .digest('hex');
    if (e.hash_precedent !== previous || e.hash_courant !== seal) return false;
    previous = e.hash_courant;
  }
  return true;
}

function nodeDecrypt(envelope, passphrase) {
  const key = pbkdf2Sync(passphrase, Buffer.from(envelope.sel), envelope.iterations, 32, 'sha256');
  const data = Buffer.from(envelope.donnees);
  const decipher = createDecipheriv('aes-256-gcm', key, Buffer.from(envelope.iv));
  decipher.setAuthTag(data.subarray(data.length - 16));
  return JSON.parse(Buffer.concat([decipher.update(data.subarray(0, data.length - 16)), decipher.final()]).toString('utf8'));
}

/** The file a save message names ("Fichier enregistré dans : PATH"), read whole. */
function savedFile(message, pattern) {
  const chemin = message.match(/Fichier enregistré dans : (.+)$/)?.[1] ?? '';
  assert.match(path.basename(chemin), pattern, `no saved file named in "${message}"`);
  return readFile(chemin, 'utf8');
}

/** The owner of CSI Moungali on an emptied profile, with the samples when asked, on the settings screen. */
async function startOn(app, h, { samples = false } = {}) {
  await freshProfile(app.browser, { pin: PIN, structure: 'CSI Moungali', samples });
  await h.openSettings();
}

async function openBackupDialog(h) {
  await h.click('btn-exporter-sauvegarde');
  await h.waitFor('modal-sauvegarde');
}

/** Exports a backup from the open backup dialog; answers the file's text. */
async function confirmBackup(app, h) {
  await h.type('input-phrase-sauvegarde', PASS);
  await h.type('input-phrase-sauvegarde-confirmation', PASS);
  await h.click('confirmer-sauvegarde');
  await app.browser.waitUntil(async () => !(await (await h.tid('modal-sauvegarde')).isExisting()), { timeout: 30000 });
  const message = await h.message();
  assert.match(message, /^Sauvegarde chiffrée AES-256-GCM créée\. Fichier enregistré dans : .*csc-sauvegarde-\d+\.kuvela\.json/);
  return savedFile(message, /^csc-sauvegarde-\d+\.kuvela\.json$/);
}

/** Imports a drawn 4000 x 3000 photo as the logo, from the settings screen. */
async function importLargeLogo(app, h) {
  await h.chooseDrawnImage('input-importer-logo', { width: 4000, height: 3000, name: 'photo.png' });
  await h.waitText('message-parametres', 'Visuel importé et activé pour vos documents A4.');
}

describe('backups, packages and settings in the desktop window', () => {
  let app;
  let h;

  before(async () => {
    app = await startApp({ width: 1366, height: 800 });
    h = helpers(app);
  });

  after(async () => {
    await app?.stop();
  });

  test('settings tabs show one section, the same tab again or "Tout afficher" shows all', async () => {
    await startOn(app, h);
    const sections = ['param-identite', 'param-visuels', 'param-orientation', 'param-affichage'];
    const shown = async () => {
      const out = [];
      for (const id of sections) if (await (await h.tid(id)).isExisting()) out.push(id);
      return out;
    };
    assert.deepEqual(await shown(), sections);
    await h.settle();
    await app.screenshot(path.join(artifacts, 'parametres-large.png'));
    for (const tab of ['identite', 'visuels', 'orientation', 'affichage']) {
      await h.click(`param-tab-${tab}`);
      assert.deepEqual(await shown(), [`param-${tab}`]);
      await h.settle();
      await app.screenshot(path.join(artifacts, `parametres-${tab}-large.png`));
    }
    await h.click('param-tab-affichage');
    assert.deepEqual(await shown(), sections);
    await h.click('param-tab-orientation');
    await h.click('param-orientation-fiche-landscape');
    assert.equal(await h.message(), 'Orientation des fiches individuelles enregistrée : Paysage.');
    await h.click('param-tab-tous');
    assert.deepEqual(await shown(), sections);
  });

  test('a large logo is stored scaled down; a file that is not an image changes nothing', async () => {
    await startOn(app, h);
    const profileBefore = (await h.rows('parametres')).find((r) => r.cle === 'structure');
    await app.browser.execute(() => {
      const input = document.querySelector('[data-testid="input-importer-logo"]');
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Blob(['pas une image'])], 'faux.png', { type: 'image/png' }));
      input.files = transfer.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await h.waitFor('message-parametres');
    assert.equal(await h.message(), 'Impossible de charger ce fichier image.');
    assert.deepEqual((await h.rows('parametres')).find((r) => r.cle === 'structure'), profileBefore);
    await importLargeLogo(app, h);
    const [profile] = (await h.rows('parametres')).filter((r) => r.cle === 'structure');
    assert.equal(profile.valeur.afficherLogo, true);
    const size = await app.browser.executeAsync((url, done) => {
      const image = new Image();
      image.onload = () => done([image.naturalWidth, image.naturalHeight]);
      image.src = url;
    }, profile.valeur.logoDataUrl);
    assert.deepEqual(size, [600, 450]);
    await h.settle();
    await app.screenshot(path.join(artifacts, 'parametres-visuels-logo-large.png'));
  });

  test('the imported logo is in a saved document PDF', async () => {
    await startOn(app, h);
    await importLargeLogo(app, h);
    await h.click('nav-accueil');
    await h.click('btn-pdf-synthese-accueil');
    await h.click('apercu-telecharger-pdf');
    const status = await h.waitText('doc-statut', /Fichier enregistré dans : .*\.pdf/, 120000);
    const file = status.match(/Fichier enregistré dans : (.*\.pdf)/)[1];
    // pdfimages lists one row per image: page, number, type, width, height, ...
    const rows = spawnSync('pdfimages', ['-list', file], { encoding: 'utf8' })
      .stdout.split('\n')
      .slice(2)
      .map((line) => line.trim().split(/\s+/))
      .filter((cells) => cells.length > 4);
    assert.ok(
      rows.some((cells) => cells[2] === 'image' && cells[3] === '600' && cells[4] === '450'),
      `no 600x450 image among ${JSON.stringify(rows)}`,
    );
    spawnSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', file, path.join(artifacts, 'synthese-avec-logo')]);
  });

  test('samples, then a backup that Node decrypts', async () => {
    await startOn(app, h);
    await h.click('btn-generer-exemples');
    await h.waitText('message-parametres', '10 exemples créés.');
    await openBackupDialog(h);
    await h.type('input-phrase-sauvegarde', '12345');
    await h.click('confirmer-sauvegarde');
    await h.waitFor('erreur-sauvegarde');
    assert.equal(await h.text('erreur-sauvegarde'), 'La phrase secrète doit contenir au moins 6 caractères.');
    const backupText = await confirmBackup(app, h);
    const envelope = JSON.parse(backupText);
    assert.equal(backupText, JSON.stringify(envelope, null, 2));
    const payload = nodeDecrypt(envelope, PASS);
    assert.equal(payload.structure.nomOrganisme, 'CSI Moungali');
    assert.equal(payload[SOINS].length, 2);
  });

  test('restoring after later records: preview, then the later records are gone and the journal says tables=5', async () => {
    await startOn(app, h, { samples: true });
    await openBackupDialog(h);
    const backupText = await confirmBackup(app, h);
    await h.put(SOINS, { id: 'plus-tard', op_uuid: 'o', version_enregistrement: 1, cree_le: 'x', modifie_le: 'x', est_formation: false });
    await h.choose('input-restaurer-sauvegarde', 'sauvegarde.kuvela.json', backupText);
    await h.waitFor('modal-sauvegarde');
    await h.type('input-phrase-sauvegarde', 'mauvaise-phrase');
    await h.click('confirmer-sauvegarde');
    await h.waitFor('erreur-sauvegarde', 30000);
    assert.equal(await h.text('erreur-sauvegarde'), 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.');
    await h.type('input-phrase-sauvegarde', PASS);
    await h.click('confirmer-sauvegarde');
    await h.waitFor('apercu-restauration', 30000);
    assert.match(await h.text('apercu-restauration'), /CSI Moungali/);
    await h.settle();
    await app.screenshot(path.join(artifacts, 'sauvegarde-apercu-large.png'));
    assert.equal((await h.rows(SOINS)).length, 3, 'nothing replaced before the confirmation');
    await h.click('confirmer-restauration');
    await app.browser.waitUntil(async () => !(await (await h.tid('modal-sauvegarde')).isExisting()), { timeout: 30000 });
    assert.equal(await h.message(), 'Sauvegarde restaurée : 5 module(s), 10 fiche(s).');
    assert.deepEqual((await h.rows(SOINS)).map((r) => r.id).sort(), ['ex-module1-1', 'ex-module1-2']);
    const journal = await h.rows('journal');
    assert.ok(journal.some((e) => e.action === 'RESTAURATION_SAUVEGARDE' && e.details === 'tables=5;lignes=10'));
    assert.ok(chainIntact(journal));
  });

  test('a package exported here and imported on a second profile gives the counts, then raises conflicts', async () => {
    await startOn(app, h, { samples: true });
    await h.click('nav-equipe');
    await h.click('btn-exporter-paquet-sync');
    const exported = await h.waitText('message-paquet-sync', /^Paquet de synchronisation exporté/);
    assert.match(exported, /^Paquet de synchronisation exporté \(incluant 0 suppression\(s\)\)\. Fichier enregistré dans/);
    const packageText = await savedFile(exported, /^sync-csc-\d+\.json$/);

    const second = await startApp({ width: 1366, height: 800 });
    try {
      const h2 = helpers(second);
      await h2.createOwner('Poste de santé B');
      await h2.click('nav-equipe');
      await h2.choose('input-importer-paquet-sync', 'paquet.json', packageText);
      await h2.waitFor('message-paquet-sync');
      assert.equal(await h2.text('message-paquet-sync'), 'Synchronisation : 10 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
      assert.ok((await h2.rows('journal')).some((e) => e.action === 'IMPORT_PAQUET_SYNC' && e.details.startsWith('ajoutes=10;')));

      const [first, other] = (await h2.rows(SOINS)).sort((a, b) => (a.id < b.id ? -1 : 1));
      await h2.put(SOINS, { ...first, motif: 'Changé sur B' });
      await h2.put(SOINS, { ...other, motif: 'Changé sur B aussi' });
      await h2.choose('input-importer-paquet-sync', 'paquet.json', packageText);
      await h2.waitFor('modal-conflits-sync');
      // The conflicts may be queued a moment before the counts are shown.
      await h2.waitText('message-paquet-sync', /2 conflit\(s\) à arbitrer\.$/);
      await h2.settle();
      await second.screenshot(path.join(artifacts, 'conflit-paquet-large.png'));
      await h2.click('conflit-garder-local');
      await h2.waitText('message-paquet-sync', 'version locale conservée');
      await h2.click('conflit-prendre-distant');
      await second.browser.waitUntil(async () => !(await (await h2.tid('modal-conflits-sync')).isExisting()));
      await h2.waitText('message-paquet-sync', /version distante appliquée/);
      const byId = Object.fromEntries((await h2.rows(SOINS)).map((r) => [r.id, r]));
      assert.equal(byId[first.id].motif, 'Changé sur B');
      assert.equal(byId[other.id].motif, other.motif);
      assert.deepEqual([byId[first.id].version_enregistrement, byId[other.id].version_enregistrement], [2, 2]);
      const actions = (await h2.rows('journal')).map((e) => e.action);
      assert.ok(actions.includes('CONFLIT_RESOLU_LOCAL') && actions.includes('CONFLIT_RESOLU_DISTANT'));
    } finally {
      await second.stop();
    }
  });

  test('at 400 px the settings and the backup dialog fit', async () => {
    await startOn(app, h);
    await app.browser.setWindowSize(400, 800);
    await h.settle();
    await app.screenshot(path.join(artifacts, 'parametres-400.png'));
    await h.click('param-tab-affichage');
    await h.click('btn-exporter-sauvegarde');
    await h.waitFor('modal-sauvegarde');
    await h.settle();
    await app.screenshot(path.join(artifacts, 'sauvegarde-400.png'));
    await app.browser.keys('Escape');
    await app.browser.waitUntil(async () => !(await (await h.tid('modal-sauvegarde')).isExisting()));
    const theme = (shade) => app.browser.execute((t) => document.documentElement.setAttribute('data-theme', t), shade);
    await theme('sombre');
    await h.click('param-tab-tous');
    await h.settle();
    await app.screenshot(path.join(artifacts, 'parametres-400-sombre.png'));
    await h.click('btn-exporter-sauvegarde');
    await h.waitFor('modal-sauvegarde');
    await h.settle();
    await app.screenshot(path.join(artifacts, 'sauvegarde-400-sombre.png'));
    await app.browser.keys('Escape');
    await app.browser.waitUntil(async () => !(await (await h.tid('modal-sauvegarde')).isExisting()));
    await app.browser.setWindowSize(1366, 800);
    await h.settle();
    await app.screenshot(path.join(artifacts, 'parametres-large-sombre.png'));
  });
});

describe('a restore cut by a killed window', () => {
  test('the next start holds the old or the new data, whole, and the chain verifies', async () => {
    let app = await startApp({ width: 1366, height: 800, keepHome: true });
    const home = app.home;
    let h = helpers(app);
    await h.createOwner('CSI Kill');
    await h.openSettings();
    await h.click('btn-generer-exemples');
    await app.browser.waitUntil(async () => (await h.message()) === '10 exemples créés.');
    // A bigger table makes the restore last long enough to be cut.
    const many = Array.from({ length: 3000 }, (_, i) => ({
      id: `r-${i}`, op_uuid: `o-${i}`, version_enregistrement: 1, cree_le: 'x', modifie_le: 'x', est_formation: false, motif: 'x'.repeat(200),
    }));
    const envelopeText = await app.browser.executeAsync(
      async (rows, pass, done) => {
        const encoder = new TextEncoder();
        const sel = crypto.getRandomValues(new Uint8Array(16));
        const iv = crypto.getRandomValues(new Uint8Array(12));
        const material = await crypto.subtle.importKey('raw', encoder.encode(pass), 'PBKDF2', false, ['deriveKey']);
        const key = await crypto.subtle.deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt: sel, iterations: 1000 }, material, { name: 'AES-GCM', length: 256 }, false, ['encrypt']);
        const data = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, encoder.encode(JSON.stringify({ consultations_soins: rows })));
        done(JSON.stringify({ version: 1, iterations: 1000, sel: [...sel], iv: [...iv], donnees: [...new Uint8Array(data)] }));
      },
      many,
      PASS,
    );
    await h.choose('input-restaurer-sauvegarde', 'gros.kuvela.json', envelopeText);
    await h.type('input-phrase-sauvegarde', PASS);
    await h.click('confirmer-sauvegarde');
    await h.waitFor('confirmer-restauration', 30000);
    await h.click('confirmer-restauration');
    const hostPid = spawnSync('pgrep', ['-P', String(app.driverPid)], { encoding: 'utf8' }).stdout.trim().split('\n')[0];
    assert.ok(hostPid, 'the application process was found');
    process.kill(Number(hostPid), 'SIGKILL');
    await app.stop();

    app = await startApp({ width: 1366, height: 800, home });
    try {
      h = helpers(app);
      await h.type('login-pin', PIN);
      await h.click('bouton-deverrouiller');
      await h.waitFor('ecran-accueil');
      const ids = (await h.rows(SOINS)).map((r) => r.id);
      const old = ids.length === 2 && ids.every((id) => id.startsWith('ex-'));
      const restored = ids.length === 3000 && ids.every((id) => id.startsWith('r-'));
      assert.ok(old || restored, `${ids.length} records after the cut restore`);
      const journal = await h.rows('journal');
      assert.equal(journal.some((e) => e.action === 'RESTAURATION_SAUVEGARDE'), restored);
      assert.ok(chainIntact(journal));
    } finally {
      await app.stop();
    }
  });
});
