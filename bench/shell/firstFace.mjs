// What a phone pays to see its first face: the size of the start-up script (the entry
// and the chunks it preloads) and the time until a colleague's phone, in Chromium served
// by the real Wi-Fi server over loopback, shows the join screen: at 390 px with the CPU
// throttled 6x (a cheap Android phone), and at desktop width throttled and at full speed.
// Every run starts on a fresh browser profile, as a phone's first visit does.
//
//   node bench/shell/firstFace.mjs        (KUVELA_BUILD: build folder, default build/;
//                                          KUVELA_DIST: page build, default dist/;
//                                          ROUNDS: runs per setting, default 5)

import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { gzipSync } from 'node:zlib';
import { startPhone } from '../../e2e/lib/phone.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const build = process.env.KUVELA_BUILD ?? path.join(root, 'build');
const dist = process.env.KUVELA_DIST ?? path.join(root, 'dist');
const ROUNDS = Number(process.env.ROUNDS ?? 5);
const SLOW_CPU = 6;
const FACE = '[data-testid="ecran-rejoindre-equipe"]';
const LOADING_TEXT = '.kuvela-loading';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => `${(bytes / 1000).toFixed(1)} kB`;

/** The files the page loads before its first script runs: entry, preloaded chunks, style sheet. */
async function startupFiles() {
  const html = await readFile(path.join(dist, 'index.html'), 'utf8');
  const scripts = [...html.matchAll(/<script[^>]*type="module"[^>]*src="\.\/([^"]+)"/g), ...html.matchAll(/<link rel="modulepreload"[^>]*href="\.\/([^"]+)"/g)].map((m) => m[1]);
  const styles = [...html.matchAll(/<link rel="stylesheet"[^>]*href="\.\/([^"]+)"/g)].map((m) => m[1]);
  const measure = async (files) => {
    const bodies = await Promise.all(files.map((file) => readFile(path.join(dist, file))));
    return { bytes: bodies.reduce((sum, b) => sum + b.length, 0), gzip: bodies.reduce((sum, b) => sum + gzipSync(b).length, 0), files };
  };
  return { scripts: await measure(scripts), styles: await measure(styles) };
}

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/** The windowless Wi-Fi server of the application, with the page it embeds. */
async function startServer() {
  const home = await mkdtemp(path.join(tmpdir(), 'kuvela-face-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), TMPDIR: home };
  const tool = spawn(path.join(build, 'src', 'tools', 'kuvela-wifi-serve'), [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: tool.stdout })[Symbol.asyncIterator]();
  const command = async (line) => {
    tool.stdin.write(`${line}\n`);
    return JSON.parse((await lines.next()).value);
  };
  const port = await freePort();
  const status = await command(`start ${port}`);
  if (status.erreur) throw new Error(`the Wi-Fi server did not start: ${status.erreur}`);
  return {
    port,
    async stop() {
      tool.stdin.end();
      await new Promise((resolve) => tool.once('exit', resolve));
      await rm(home, { recursive: true, force: true });
    },
  };
}

/** Milliseconds from navigation start to the loading text and to the join screen. */
async function firstFace(port, { width, height, cpu }) {
  const phone = await startPhone({ width, height });
  try {
    const page = phone.page;
    await page.addInitScript(
      ({ face, loading }) => {
        const seen = {};
        window.kuvelaBenchSeen = seen;
        const look = () => {
          if (seen.loading === undefined && document.querySelector(loading)) seen.loading = performance.now();
          if (seen.face === undefined && document.querySelector(face)) seen.face = performance.now();
        };
        new MutationObserver(look).observe(document, { childList: true, subtree: true });
      },
      { face: FACE, loading: LOADING_TEXT },
    );
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
    await phone.open(port, '/');
    await page.waitForSelector(FACE, { timeout: 60000 });
    return await page.evaluate(() => window.kuvelaBenchSeen);
  } finally {
    await phone.stop();
  }
}

const { scripts, styles } = await startupFiles();
console.log(`page build: ${dist}`);
console.log(`start-up script: ${kb(scripts.bytes)} (gzip ${kb(scripts.gzip)}) in ${scripts.files.length} file(s): ${scripts.files.join(', ')}`);
console.log(`start-up style sheet: ${kb(styles.bytes)} (gzip ${kb(styles.gzip)})`);

const SETTINGS = [
  { name: 'phone 390 px, CPU 6x slower', width: 390, height: 844, cpu: SLOW_CPU },
  { name: 'wide 1366 px, CPU 6x slower', width: 1366, height: 768, cpu: SLOW_CPU },
  { name: 'wide 1366 px, full speed', width: 1366, height: 768, cpu: 1 },
];
const server = await startServer();
try {
  for (const setting of SETTINGS) {
    const faces = [];
    const loadings = [];
    for (let round = 0; round < ROUNDS; round++) {
      const seen = await firstFace(server.port, setting);
      faces.push(seen.face);
      loadings.push(seen.loading);
    }
    const ms = (values) => `median ${Math.round(median(values))} ms (${values.map(Math.round).join(', ')})`;
    console.log(`${setting.name}: first face (join screen) ${ms(faces)}; loading text ${ms(loadings)}`);
  }
} finally {
  await server.stop();
}
const load = (await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ');
console.log(`machine load average during the run: ${load}`);
