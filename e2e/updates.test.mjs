// Signed updates in the real desktop window: the publisher is a real HTTPS
// server on 127.0.0.1 (test certificate authority) that the host's transfer
// tool reaches in automation mode; the installer is a real Debian package; a
// recording stand-in for xdg-open first on PATH takes the hand-over.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startApp } from './lib/app.mjs';
import { freshProfile } from './lib/profile.mjs';
import { ui } from './lib/ui.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const artifacts = path.join(here, 'artifacts');
const repository = path.resolve(here, '..');
const PIN = '482915';
const WINDOW = { width: 1366, height: 900 };
const PACKAGE_PATH = '/telechargements/kuvela-centre-soins_2.2.0_amd64.deb';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

/** A real Debian package of version 2.2.0, built by dpkg-deb. */
function buildPackage(folder) {
  const root = path.join(folder, 'paquet');
  mkdirSync(path.join(root, 'DEBIAN'), { recursive: true });
  mkdirSync(path.join(root, 'usr/share/kuvela-test'), { recursive: true });
  writeFileSync(
    path.join(root, 'DEBIAN/control'),
    'Package: kuvela-test\nVersion: 2.2.0\nArchitecture: all\nMaintainer: KUVELA <test@kuvela.example>\nDescription: paquet d\'essai\n',
  );
  writeFileSync(path.join(root, 'usr/share/kuvela-test/contenu.bin'), randomBytes(8192));
  const output = path.join(folder, 'kuvela-test_2.2.0_all.deb');
  execFileSync('dpkg-deb', ['--root-owner-group', '--build', root, output], { stdio: 'ignore' });
  return readFileSync(output);
}

/** The publisher's signature over "slug|version|code|digest", with the test's own key. */
function signedManifest(privateKey, installer) {
  const manifest = {
    ok: true,
    latest_version: '2.2.0',
    version_code: 220,
    slug: 'centre-soins',
    statut_certification: 'CERTIFIEE_100_POURCENT',
    sha256_binaire: sha256(installer),
    platform: 'linux',
    filename: 'kuvela-centre-soins_2.2.0_amd64.deb',
    download_url: `https://www.kuvela.example${PACKAGE_PATH}`,
    size_bytes: installer.length,
  };
  const text = [manifest.slug, manifest.latest_version, manifest.version_code, manifest.sha256_binaire].join('|');
  manifest.signature_ed25519_v2 = sign(null, Buffer.from(text), privateKey).toString('base64url');
  return manifest;
}

/** An xdg-open that records each file it is given with that file's SHA-256. */
function recordingOpener(folder) {
  const bin = path.join(folder, 'bin');
  mkdirSync(bin);
  const log = path.join(folder, 'remis.log');
  const script = path.join(bin, 'xdg-open');
  writeFileSync(script, `#!/bin/sh\nprintf '%s %s\\n' "$(sha256sum < "$1" | cut -d' ' -f1)" "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  return {
    bin,
    handedOver: () => (existsSync(log) ? readFileSync(log, 'utf8').trim().split('\n') : []),
    forget: () => rmSync(log, { force: true }),
  };
}

describe('signed updates in the desktop window', () => {
  let app;
  let server;
  let scratch;
  let opener;
  let installer;
  let served;
  let publicKey;

  const { tid, click, waitFor, settle, readStore: storeRead } = ui(() => app.browser);
  const textOf = async (id, timeout = 30000) => (await waitFor(id, timeout)).getText();
  const updatesFolder = () => path.join(app.dataHome, 'KUVELA', 'updates');

  before(async () => {
    scratch = mkdtempSync(path.join(tmpdir(), 'kuvela-maj-'));
    execFileSync(path.join(repository, 'tests/updates/make-test-authority'), [path.join(scratch, 'ca')]);
    installer = buildPackage(scratch);
    served = installer;
    const keys = generateKeyPairSync('ed25519');
    publicKey = keys.publicKey.export({ format: 'jwk' }).x;
    const manifest = JSON.stringify(signedManifest(keys.privateKey, installer));
    server = createServer(
      { cert: readFileSync(path.join(scratch, 'ca/server.pem')), key: readFileSync(path.join(scratch, 'ca/server.key')) },
      (request, response) => {
        if (request.url.startsWith('/wp-json/kuvela/v2/update/manifest?')) {
          response.writeHead(200, { 'Content-Type': 'application/json' });
          response.end(manifest);
        } else if (request.url === PACKAGE_PATH) {
          response.writeHead(200, { 'Content-Type': 'application/vnd.debian.binary-package' });
          response.end(served);
        } else {
          response.writeHead(404);
          response.end();
        }
      },
    );
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    opener = recordingOpener(scratch);
    app = await startApp({
      ...WINDOW,
      env: {
        PATH: `${opener.bin}:${process.env.PATH}`,
        KUVELA_AUTOMATION_PUBLISHER: `127.0.0.1:${server.address().port}`,
        KUVELA_AUTOMATION_AUTHORITY: path.join(scratch, 'ca/ca.pem'),
        // The test publisher's key: the host hands it to the page only in automation mode.
        KUVELA_AUTOMATION_UPDATE_KEYS: publicKey,
      },
    });
  });

  /**
   * An empty profile with the samples on the update centre, the publisher serving the
   * genuine package, no installer received and nothing handed over yet.
   */
  async function start() {
    served = installer;
    rmSync(updatesFolder(), { recursive: true, force: true });
    opener.forget();
    await freshProfile(app.browser, { pin: PIN, structure: 'CSI Moungali', samples: true, size: WINDOW });
    await click('nav-mises-a-jour');
    assert.equal(await textOf('maj-version-actuelle'), '2.1.0');
  }

  async function checkForUpdate() {
    await click('btn-verifier-mises-a-jour');
    await app.browser.waitUntil(async () => (await textOf('statut-verification-maj')).startsWith('Nouvelle version'), {
      timeout: 30000,
    });
  }

  after(async () => {
    await app?.stop();
    server?.close();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  test('a signed newer version is verified, copied first, downloaded, checked and handed over', async () => {
    await start();
    await settle();
    await app.screenshot(path.join(artifacts, 'maj-large-clair.png'));
    await checkForUpdate();
    assert.match(await textOf('statut-verification-maj'), /^Nouvelle version 2\.2\.0 disponible et vérifiée\./);
    assert.match(await textOf('carte-maj-disponible'), new RegExp(`Empreinte vérifiée : ${sha256(installer).slice(0, 16)}…`));

    await click('btn-installer-maj');
    await app.browser.waitUntil(async () => (await textOf('statut-verification-maj')).includes('SHA-256 conforme'), {
      timeout: 60000,
      timeoutMsg: 'the installation never finished',
    });
    assert.match(await textOf('barre-progression-maj'), /100 %/);
    await settle();
    await app.screenshot(path.join(artifacts, 'maj-installee-large-clair.png'));

    const received = path.join(updatesFolder(), 'kuvela-centre-soins_2.2.0_amd64.deb');
    await app.browser.waitUntil(async () => opener.handedOver().length === 1, { timeout: 10000 });
    assert.deepEqual(opener.handedOver(), [`${sha256(installer)} ${received}`]);
    assert.deepEqual(readdirSync(updatesFolder()), ['kuvela-centre-soins_2.2.0_amd64.deb']);

    const journal = (await storeRead('journal'))
      .sort((a, b) => a.horodatage.localeCompare(b.horodatage))
      .map((e) => `${e.action} ${e.cible} ${e.details}`);
    const copy = journal.findIndex((line) => line.startsWith('SAUVEGARDE_PREVENTIVE_MAJ 2.1.0 '));
    const installed = journal.indexOf(`INSTALLATION_MAJ_VERIFIEE 2.2.0 ${sha256(installer).slice(0, 16)}`);
    assert.ok(copy >= 0 && installed > copy, journal.join('\n'));
    const backup = (await storeRead('meta')).find((row) => row.cle === 'sauvegarde_preventive_avant_maj')?.valeur;
    assert.equal(backup.total_fiches, 10);
    assert.equal(Object.values(backup.tables).flat().length, 10);
  });

  test('the same package with one byte changed is deleted with a French error and never handed over', async () => {
    await start();
    await checkForUpdate();
    served = Buffer.from(installer);
    served[served.length - 100] ^= 0x01;
    await click('btn-installer-maj');
    await (await tid('erreur-maj')).waitForExist({ timeout: 60000 });
    assert.equal(
      await (await app.browser.$('[data-testid="erreur-maj"] .kuvela-error')).getText(),
      'Échec de la mise à jour Windows : Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.',
    );
    assert.deepEqual(readdirSync(updatesFolder()), []);
    assert.deepEqual(opener.handedOver(), []);
    const journal = (await storeRead('journal')).map((e) => e.action);
    assert.equal(journal.filter((a) => a === 'SAUVEGARDE_PREVENTIVE_MAJ').length, 1);
    assert.equal(journal.filter((a) => a === 'INSTALLATION_MAJ_VERIFIEE').length, 0);
    await settle();
    await app.screenshot(path.join(artifacts, 'maj-refusee-large-clair.png'));
  });

  test('in both themes, wide and at 400 px, the centre fits its window', async () => {
    await start();
    const overflow = () =>
      app.browser.execute(() => document.querySelector('[data-testid="ecran-mises-a-jour"]').scrollWidth - window.innerWidth);
    for (const theme of ['sombre', 'clair']) {
      await app.browser.setWindowSize(1366, 900);
      await click('bouton-theme');
      await settle();
      if (theme === 'sombre') await app.screenshot(path.join(artifacts, 'maj-large-sombre.png'));
      await app.browser.setWindowSize(400, 800);
      await settle();
      await app.screenshot(path.join(artifacts, `maj-telephone-${theme}.png`));
      const wider = await overflow();
      assert.ok(wider <= 0, `the screen is ${wider} px wider than the window`);
    }
  });
});
