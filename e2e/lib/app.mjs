// Drives the real desktop application through WebKitWebDriver.
//
//   import { startApp } from './lib/app.mjs';
//   const app = await startApp({ width: 1200, height: 800 });   // fresh empty profile
//   await app.browser.getTitle();                                // webdriverio browser object
//   const answer = await app.invokeCommand('enregistrer_fichier_local', { ... });
//   // answer: { ok: true, value } or { ok: false, message } (the rejection text)
//   await app.screenshot('artifacts/accueil.png');
//   await app.stop();                                            // closes the app, removes the profile
//
// `binary` starts another build (a benchmark comparing two).
// Each app gets its own HOME and XDG folders (app.home, app.documents,
// app.dataHome); `env` adds or replaces environment variables of the app.
// To test a restart, keep the profile and pass it back:
//   const first = await startApp({ keepHome: true });
//   await first.stop();
//   const second = await startApp({ home: first.home });  // removed by second.stop()
//
// The executable is build/src/main/kuvela-centre-soins (scripts/test builds
// it), or the path in KUVELA_APP. A display is needed: scripts/test runs the
// suites under xvfb-run.

import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readdir, readFile, readlink, rm } from 'node:fs/promises';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { remote } from 'webdriverio';

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const appBinary = process.env.KUVELA_APP ?? path.join(repository, 'build/src/main/kuvela-centre-soins');

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The host's smallest window width: a smaller size asked for gives this one.
const MINIMUM_WINDOW_WIDTH = 360;

/**
 * The test display has no window manager, so the keyboard focus follows the
 * pointer, which stays at the centre of the screen: a window resized away from
 * the centre (a 400 px phone width from the top-left corner) loses the focus and
 * the page draws no focus ring. Every resize therefore centres the window on the
 * screen.
 */
function keepWindowOverPointer(browser) {
  browser.overwriteCommand('setWindowSize', async (_original, width, height) => {
    const screen = await browser.execute(() => ({ width: window.screen.width, height: window.screen.height }));
    const x = Math.max(0, Math.round((screen.width - width) / 2));
    const y = Math.max(0, Math.round((screen.height - height) / 2));
    // The driver answers before the page has taken the new size, and under load a
    // resize can be slow or lost: the size is asked again once, then awaited.
    const expected = Math.max(width, MINIMUM_WINDOW_WIDTH);
    const pageWidthIs = (w) => browser.waitUntil(async () => (await browser.execute(() => innerWidth)) === w, { timeout: 5000 }).then(() => true, () => false);
    for (let attempt = 1; ; attempt++) {
      await browser.setWindowRect(x, y, width, height);
      if (await pageWidthIs(expected)) return;
      if (attempt === 2) throw new Error(`the page never took the window width ${expected}`);
    }
  });
}

/** The TCP ports a process listens on, from its open sockets and the kernel's socket tables. */
export async function listeningPorts(pid) {
  const sockets = new Set();
  for (const fd of await readdir(`/proc/${pid}/fd`).catch(() => [])) {
    const match = /^socket:\[(\d+)\]$/.exec(await readlink(`/proc/${pid}/fd/${fd}`).catch(() => ''));
    if (match) sockets.add(match[1]);
  }
  const ports = [];
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    for (const line of (await readFile(table, 'utf8').catch(() => '')).split('\n').slice(1)) {
      const [, local, , state, , , , , , inode] = line.trim().split(/\s+/);
      if (state === '0A' && sockets.has(inode)) ports.push(parseInt(local.split(':').pop(), 16));
    }
  }
  return ports;
}

// Ready once the driver answers on the port from a socket of its own: another
// program that took the port first would answer too.
async function waitForDriver(port, driver, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with code ${driver.exitCode}`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok && (await listeningPorts(driver.pid)).includes(port)) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('WebKitWebDriver did not start');
}

/**
 * Starts WebKitWebDriver on a free port. The port is free when chosen but not
 * held: another program may take it before the driver binds, so a driver that
 * could not start is replaced on a new port.
 */
async function startDriver(env) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    const log = { errors: '' };
    driver.stderr.on('data', (chunk) => {
      log.errors = (log.errors + chunk).slice(-4000);
    });
    try {
      await waitForDriver(port, driver);
      return { driver, port, log };
    } catch (error) {
      driver.kill('SIGTERM');
      if (!(await waitForExit(driver, 5000))) driver.kill('SIGKILL');
      if (attempt === 3) throw new Error(`${error.message}\n${log.errors}`);
    }
  }
}

async function profileFolders(home) {
  const folders = {
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_DOCUMENTS_DIR: path.join(home, 'Documents'),
    XDG_RUNTIME_DIR: path.join(home, '.runtime'),
  };
  for (const folder of Object.values(folders)) await mkdir(folder, { recursive: true, mode: 0o700 });
  return folders;
}

function waitForExit(child, timeoutMs) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), timeoutMs);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}

// The web processes may still be writing their caches for a moment after
// the window closed.
function removeProfile(home) {
  return rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

/**
 * Starts the application under WebKitWebDriver with an empty (or the given)
 * profile and waits until the page's bridge is present.
 */
export async function startApp({ width, height, home, keepHome = false, args = [], env = {}, binary = appBinary } = {}) {
  if (!existsSync(binary)) throw new Error(`Application not built: ${binary}`);
  const profileHome = home ?? (await mkdtemp(path.join(tmpdir(), 'kuvela-e2e-')));
  const folders = await profileFolders(profileHome);
  let started;
  try {
    started = await startDriver({ ...process.env, ...folders, ...env });
  } catch (error) {
    if (!keepHome) await removeProfile(profileHome);
    throw error;
  }
  const { driver, port, log } = started;
  let browser;
  try {
    browser = await remote({
      hostname: '127.0.0.1',
      port,
      path: '/',
      logLevel: 'error',
      connectionRetryCount: 0,
      capabilities: {
        'wdio:enforceWebDriverClassic': true,
        'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
      },
    });
    keepWindowOverPointer(browser);
    if (width && height) await browser.setWindowSize(width, height);
    await browser.waitUntil(() => browser.execute(() => typeof window.__KUVELA__?.core?.invoke === 'function'), {
      timeout: 15000,
      timeoutMsg: 'the page never exposed the host bridge',
    });
  } catch (error) {
    driver.kill('SIGTERM');
    await waitForExit(driver, 5000);
    if (!keepHome) await removeProfile(profileHome);
    throw new Error(`${error.message}\n${log.errors}`);
  }

  let stopped = false;
  return {
    browser,
    driverPid: driver.pid, // the application runs as a child of the driver
    home: profileHome,
    documents: folders.XDG_DOCUMENTS_DIR,
    dataHome: folders.XDG_DATA_HOME,

    /** Calls a host command from the page, as the page itself does. */
    async invokeCommand(name, commandArgs = {}) {
      return browser.executeAsync(
        (commandName, values, done) => {
          // No `error` key in the answer: WebKit's driver would take the
          // whole answer for a script failure.
          window.__KUVELA__.core.invoke(commandName, values).then(
            (value) => done({ ok: true, value }),
            (reason) => done({ ok: false, message: reason instanceof Error ? reason.message : String(reason) }),
          );
        },
        name,
        commandArgs,
      );
    },

    /** Saves a PNG of the page as the window shows it. */
    async screenshot(file) {
      await mkdir(path.dirname(path.resolve(file)), { recursive: true });
      return browser.saveScreenshot(file);
    },

    /** Closes the window (the application exits) and ends the driver. */
    async stop() {
      if (stopped) return;
      stopped = true;
      try {
        await browser.deleteSession();
      } catch {
        // the application may already be gone
      }
      driver.kill('SIGTERM');
      if (!(await waitForExit(driver, 5000))) driver.kill('SIGKILL');
      if (!keepHome) await removeProfile(profileHome);
    },
  };
}
