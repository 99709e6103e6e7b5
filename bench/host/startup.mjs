// Start-up figures of the desktop window, started as a user starts it (no
// automation, which delays the first load): time from process start to the
// page's first script, and the peak resident memory of the host process and
// of its web content process. Prints one line per run and the medians.
//
// The page's first script is observed from outside: the first thing the
// page's bundle does is read its local storage, which makes the web view
// create its origin folder on disk. That moment is an upper bound of the
// first script; the poll adds at most a few milliseconds.

import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { appBinary } from '../../e2e/lib/app.mjs';

const runs = Number(process.argv[2] ?? 5);
const settleMs = 2000;

function parentOf(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(text.slice(text.lastIndexOf(')') + 2).split(' ')[1]);
}

function nameOf(pid) {
  return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
}

function children(pid) {
  return readdirSync('/proc')
    .filter((entry) => /^\d+$/.test(entry))
    .map(Number)
    .filter((child) => {
      try {
        return parentOf(child) === pid;
      } catch {
        return false;
      }
    });
}

function peakResidentMb(pid) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmHWM:\s+(\d+) kB/m);
  return line ? Number(line[1]) / 1024 : NaN;
}

function originFolderCreated(storage) {
  if (!existsSync(storage)) return false;
  for (const outer of readdirSync(storage)) {
    const folder = path.join(storage, outer);
    if (outer === 'salt' || !existsSync(folder)) continue;
    for (const inner of readdirSync(folder)) {
      if (existsSync(path.join(folder, inner, 'origin'))) return true;
    }
  }
  return false;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function oneRun() {
  const home = mkdtempSync(path.join(tmpdir(), 'kuvela-bench-'));
  const storage = path.join(home, '.local/share/kuvela-centre-soins/webview/storage');
  const started = performance.now();
  const app = spawn(appBinary, [], { env: { ...process.env, HOME: home, XDG_DATA_HOME: '' }, stdio: 'ignore' });
  try {
    while (!originFolderCreated(storage)) {
      if (app.exitCode !== null) throw new Error(`the application exited with code ${app.exitCode}`);
      if (performance.now() - started > 60000) throw new Error('the page never started');
      await new Promise((resolve) => setTimeout(resolve, 2));
    }
    const firstScriptS = (performance.now() - started) / 1000;
    await new Promise((resolve) => setTimeout(resolve, settleMs));
    const web = children(app.pid).find((pid) => nameOf(pid).startsWith('WebKitWebProces'));
    return { firstScriptS, hostPeakMb: peakResidentMb(app.pid), webPeakMb: web ? peakResidentMb(web) : NaN };
  } finally {
    app.kill('SIGTERM');
    await new Promise((resolve) => (app.exitCode !== null ? resolve() : app.once('exit', resolve)));
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

const results = [];
for (let run = 1; run <= runs; run += 1) {
  const figures = await oneRun();
  results.push(figures);
  console.log(
    `run ${run}: page script running (first storage access) ${figures.firstScriptS.toFixed(2)} s, ` +
      `peak RSS host ${figures.hostPeakMb.toFixed(0)} MB, web content ${figures.webPeakMb.toFixed(0)} MB`,
  );
}
const first = results.map((r) => r.firstScriptS);
console.log(
  `median of ${runs}: page script running ${median(first).toFixed(2)} s (min ${Math.min(...first).toFixed(2)}, ` +
    `max ${Math.max(...first).toFixed(2)}), peak RSS host ${median(results.map((r) => r.hostPeakMb)).toFixed(0)} MB, ` +
    `web content ${median(results.map((r) => r.webPeakMb)).toFixed(0)} MB`,
);
