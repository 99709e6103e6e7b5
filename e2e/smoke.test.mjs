import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startApp } from './lib/app.mjs';

describe('desktop window', () => {
  let app;
  before(async () => {
    app = await startApp({ width: 1200, height: 800 });
  });
  after(async () => {
    await app?.stop();
  });

  test('shows the embedded page with its title in a secure private origin', async () => {
    assert.equal(await app.browser.getTitle(), 'Kuvela Centre Soins Pro — Application hors ligne KUVELA');
    const page = await app.browser.execute(() => ({
      href: location.href,
      secure: window.isSecureContext,
      subtle: typeof crypto.subtle?.digest,
      publicFrozen: Object.isFrozen(window.__KUVELA__) && Object.isFrozen(window.__KUVELA__.core),
      internal: typeof window.__KUVELA_INTERNALS__?.invoke,
    }));
    assert.deepEqual(page, {
      href: 'kuvela://app/index.html',
      secure: true,
      subtle: 'function',
      publicFrozen: true,
      internal: 'function',
    });
    await app.screenshot('artifacts/smoke-window.png');
  });

  test('a file saved from the page lands in the documents folder', async () => {
    const answer = await app.invokeCommand('enregistrer_fichier_local', {
      dossierApp: 'Kuvela Centre Soins Pro',
      nomFichier: 'État des stocks.csv',
      contenuBase64: Buffer.from('produit;quantite\nparacetamol;40\n').toString('base64'),
      ouvrirApres: false,
    });
    const expected = path.join(app.documents, 'Kuvela Centre Soins Pro', '_tat des stocks.csv');
    assert.deepEqual(answer, { ok: true, value: expected });
    assert.equal(await readFile(expected, 'utf8'), 'produit;quantite\nparacetamol;40\n');
  });

  test('rejected calls reach the page as rejected promises with the French text', async () => {
    assert.deepEqual(await app.invokeCommand('commande_inexistante', {}), {
      ok: false,
      message: 'Commande inconnue : « commande_inexistante »',
    });
    assert.deepEqual(await app.invokeCommand('ouvrir_url_externe', { url: 'HTTPS://wa.me/22500000000' }), {
      ok: false,
      message: "Lien refusé : seule l'ouverture de WhatsApp à la demande de l'utilisateur est autorisée.",
    });
    const missing = await app.invokeCommand('enregistrer_fichier_local', { dossierApp: 'x', nomFichier: 'y' });
    assert.equal(missing.ok, false);
    assert.match(missing.message, /contenuBase64.*enregistrer_fichier_local/);
  });

  test('the view never leaves its private origin nor opens windows', async () => {
    await app.browser.execute(() => {
      window.open('http://127.0.0.1:9/ailleurs');
      location.href = 'http://127.0.0.1:9/ailleurs';
    });
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await app.browser.execute(() => location.href), 'kuvela://app/index.html');
    assert.equal((await app.browser.getWindowHandles()).length, 1);
  });
});

describe('web view storage', () => {
  test('a value written to IndexedDB is read back after a restart', async () => {
    const first = await startApp({ keepHome: true });
    let second;
    try {
      await first.browser.executeAsync((done) => {
        const open = indexedDB.open('kuvela-e2e-persistance', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('valeurs');
        open.onsuccess = () => {
          const tx = open.result.transaction('valeurs', 'readwrite');
          tx.objectStore('valeurs').put('conservée', 'cle');
          tx.oncomplete = () => done(true);
        };
      });
      await first.stop();
      second = await startApp({ home: first.home });
      const value = await second.browser.executeAsync((done) => {
        const open = indexedDB.open('kuvela-e2e-persistance', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('valeurs');
        open.onsuccess = () => {
          const read = open.result.transaction('valeurs').objectStore('valeurs').get('cle');
          read.onsuccess = () => done(read.result ?? null);
        };
      });
      assert.equal(value, 'conservée');
    } finally {
      await first.stop();
      await second?.stop();
    }
  });
});
