// Start-up figures of the desktop window: time from the host process start to
// the page's first script, and the peak resident memory of the host process
// and of its web content process. Prints one line per run and the medians.
//
// The first script is taken as the navigation's domInteractive: the page's
// bundle is a module script, which runs right after the document is parsed.

import { readdirSync, readFileSync } from 'node:fs';
import { startApp } from '../../e2e/lib/app.mjs';

const runs = Number(process.argv[2] ?? 5);
const clockTicksPerSecond = 100;

function processStat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const close = text.lastIndexOf(')');
  const fields = text.slice(close + 2).split(' ');
  return { name: text.slice(text.indexOf('(') + 1, close), parent: Number(fields[1]), startTicks: Number(fields[19]) };
}

function children(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (processStat(entry).parent === pid) found.push(Number(entry));
    } catch {
      // ended meanwhile
    }
  }
  return found;
}

function peakResidentMb(pid) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmHWM:\s+(\d+) kB/m);
  return line ? Number(line[1]) / 1024 : NaN;
}

function bootEpochMs() {
  const line = readFileSync('/proc/stat', 'utf8').match(/^btime (\d+)/m);
  return Number(line[1]) * 1000;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const results = [];
for (let run = 1; run <= runs; run += 1) {
  const app = await startApp({ width: 1200, height: 800 });
  try {
    const host = children(app.driverPid).find((pid) => processStat(pid).name.startsWith('kuvela-centre'));
    const web = children(host).find((pid) => processStat(pid).name.startsWith('WebKitWebProces'));
    const page = await app.browser.execute(() => ({
      navigationEpochMs: performance.timeOrigin,
      firstScriptEpochMs: performance.timeOrigin + performance.getEntriesByType('navigation')[0].domInteractive,
    }));
    const hostStartEpochMs = bootEpochMs() + (processStat(host).startTicks * 1000) / clockTicksPerSecond;
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const figures = {
      navigationS: (page.navigationEpochMs - hostStartEpochMs) / 1000,
      firstScriptS: (page.firstScriptEpochMs - hostStartEpochMs) / 1000,
      hostPeakMb: peakResidentMb(host),
      webPeakMb: peakResidentMb(web),
    };
    results.push(figures);
    console.log(
      `run ${run}: navigation start ${figures.navigationS.toFixed(2)} s, first script ${figures.firstScriptS.toFixed(2)} s, peak RSS host ${figures.hostPeakMb.toFixed(0)} MB, web content ${figures.webPeakMb.toFixed(0)} MB`,
    );
  } finally {
    await app.stop();
  }
}
const first = results.map((r) => r.firstScriptS);
console.log(
  `median of ${runs}: first script ${median(first).toFixed(2)} s (min ${Math.min(...first).toFixed(2)}, max ${Math.max(...first).toFixed(2)}), ` +
    `peak RSS host ${median(results.map((r) => r.hostPeakMb)).toFixed(0)} MB, web content ${median(results.map((r) => r.webPeakMb)).toFixed(0)} MB`,
);
