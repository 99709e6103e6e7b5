import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { appBinary, listeningPorts, startApp } from './lib/app.mjs';
import { probeScriptPolicy, SCRIPT_POLICY_HOLDS } from './lib/scriptPolicy.mjs';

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

  test('every page response carries the policy, and unknown paths fall back to the entry page', async () => {
    const answers = await app.browser.executeAsync((done) => {
      const read = async (address) => {
        const response = await fetch(address);
        return {
          status: response.status,
          type: response.headers.get('content-type'),
          policy: response.headers.get('content-security-policy'),
          isEntry: (await response.text()).includes('<title>'),
        };
      };
      Promise.all([read('kuvela://app/index.html'), read('kuvela://app/equipe/rejoindre')]).then(done, (e) =>
        done(String(e)),
      );
    });
    const policy =
      "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; script-src 'self'; img-src 'self' data: blob:; " +
      "font-src 'self' data:; connect-src 'self' https://www.kuvela.example https://kuvela.example kuvela: " +
      'http://127.0.0.1:* http://localhost:*';
    const entry = { status: 200, type: 'text/html; charset=utf-8', policy, isEntry: true };
    assert.deepEqual(answers, [entry, entry]);
  });

  test('scripts run only from the page\'s own files: no inline script, eval or data: script', async () => {
    assert.deepEqual(await app.browser.executeAsync(probeScriptPolicy), SCRIPT_POLICY_HOLDS);
  });

  test('the window keeps its minimum size', async () => {
    await app.browser.setWindowSize(200, 200);
    const size = await app.browser.getWindowSize();
    assert.ok(size.width >= 360 && size.height >= 560, JSON.stringify(size));
    await app.browser.setWindowSize(1200, 800);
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
    // A real page elsewhere on loopback, so that a navigation let through would reach it.
    let visits = 0;
    const elsewhere = http.createServer((request, response) => {
      visits += 1;
      response.end('<title>ailleurs</title>');
    });
    await new Promise((resolve) => elsewhere.listen(0, '127.0.0.1', resolve));
    const target = `http://127.0.0.1:${elsewhere.address().port}/ailleurs`;
    try {
      // The host decides on the window and the navigation before it reads a bridge call
      // sent after them; a page let go would never answer.
      const answer = await app.browser.executeAsync((address, done) => {
        window.open(address);
        location.href = address;
        window.__KUVELA__.core.invoke('commande_inexistante', {}).then(
          () => done('answered'),
          () => done('answered'),
        );
      }, target);
      assert.equal(answer, 'answered');
      assert.equal(await app.browser.execute(() => location.href), 'kuvela://app/index.html');
      assert.equal((await app.browser.getWindowHandles()).length, 1);
      assert.equal(visits, 0);
    } finally {
      elsewhere.close();
    }
  });
});

describe('start-up failure', () => {
  test('without a display the host exits with code 101 and says why on standard error', () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const run = spawnSync(appBinary, [], { env, encoding: 'utf8', timeout: 30000 });
    assert.equal(run.status, 101);
    assert.match(run.stderr, /^Erreur au démarrage de l'application KUVELA : ./m);
  });
});

describe('inspector lock-down', () => {
  // Ports free a moment ago: the listeners the variables ask for would be opened there.
  const freePort = () =>
    new Promise((resolve) => {
      const server = net.createServer().listen(0, '127.0.0.1', () => {
        const { port } = server.address();
        server.close(() => resolve(port));
      });
    });

  /** The process and every process below it. */
  async function processTree(root) {
    const parents = new Map();
    for (const name of await readdir('/proc')) {
      if (!/^\d+$/.test(name)) continue;
      const stat = await readFile(`/proc/${name}/stat`, 'utf8').catch(() => '');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(Number(name), ppid);
    }
    const tree = [root];
    for (let i = 0; i < tree.length; i++) {
      for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
    }
    return tree;
  }

  // The page touches its storage as soon as its script runs, which creates
  // the origin's folder: by then the web view is fully up.
  async function pageStarted(storage, app) {
    for (let waited = 0; waited < 30000; waited += 50) {
      if (app.exitCode !== null) return false;
      if (existsSync(storage) && (await readdir(storage)).some((name) => name !== 'salt')) return true;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return false;
  }

  test('outside automation the inspector variables open no listener', async () => {
    const home = await mkdtemp(path.join(tmpdir(), 'kuvela-e2e-'));
    const env = {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${await freePort()}`,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${await freePort()}`,
    };
    const app = spawn(appBinary, [], { env, stdio: 'ignore' });
    try {
      assert.ok(await pageStarted(path.join(home, 'data/kuvela-centre-soins/webview/storage'), app));
      const tree = await processTree(app.pid);
      assert.ok(tree.length > 1, 'the web view runs its own processes');
      for (const pid of tree) assert.deepEqual(await listeningPorts(pid), [], `listener of process ${pid}`);
    } finally {
      app.kill('SIGTERM');
      if (app.exitCode === null) await new Promise((resolve) => app.once('exit', resolve));
      await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    }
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
