// Serves the measuring page on 127.0.0.1 and drives it in headless Chromium
// with a real on-disk profile, so IndexedDB works as in the application.
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { cpus, loadavg, tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const WRITES = 10_000;
const JOURNAL_ENTRIES = 50_000;
const BARE = 2_000;
const MARKERS = 2_000;
const ROUNDS = 5;
const dist = fileURLToPath(new URL('./dist/', import.meta.url));
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

const server = createServer(async (request, response) => {
  const path = normalize(new URL(request.url, 'http://127.0.0.1').pathname).replace(/^\/+/, '');
  const file = path || 'index.html';
  try {
    const body = await readFile(join(dist, file));
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}/`;

const profile = await mkdtemp(join(tmpdir(), 'kuvela-bench-store-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ],
});

// Figures swing with whatever else the machine is doing: say how busy it was.
console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at start`);
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(origin);
  await page.waitForFunction(() => 'storeBench' in window);

  // The writes and both references take turns in rounds, so a change in the
  // machine's load weighs on each alike and their ratio holds.
  const seconds = { layout: 0, 'read-first': 0, plain: 0, writes: 0 };
  for (let round = 0; round < ROUNDS; round++) {
    const bareCount = BARE / ROUNDS;
    const writeCount = WRITES / ROUNDS;
    for (const kind of ['layout', 'read-first', 'plain']) {
      seconds[kind] += await page.evaluate(
        ([k, first, n]) => window.storeBench.bareTransactions(k, first, n),
        [kind, round * bareCount, bareCount],
      );
    }
    seconds.writes += await page.evaluate(([first, n]) => window.storeBench.writes(first, n), [round * writeCount, writeCount]);
  }
  const perSecond = (count, s) => count / s;
  const bareLayout = perSecond(BARE, seconds.layout);
  const barePlain = perSecond(BARE, seconds.plain);
  const bareReadFirst = perSecond(BARE, seconds['read-first']);
  const rate = perSecond(WRITES, seconds.writes);
  console.log(
    `reference: ${BARE} bare transactions (record + journal entry + meta value, nothing read), ` +
      `${bareLayout.toFixed(0)} per second with the application's indexes, ${barePlain.toFixed(0)} per second without indexes, ` +
      `${bareReadFirst.toFixed(0)} per second with the indexes when one read comes first`,
  );
  console.log(
    `writeRecord: ${WRITES} sequential writes, ${rate.toFixed(0)} records/s, ` +
      `${(rate / bareLayout).toFixed(2)} of the bare transaction with the same indexes (aim: >= 0.9), ` +
      `${(rate / barePlain).toFixed(2)} of the one without indexes, ` +
      `${(rate / bareReadFirst).toFixed(2)} of the one that reads first`,
  );

  // New records after many deletions: the markers list is at its longest.
  await page.evaluate((n) => window.storeBench.storeDeletionMarkers(n), MARKERS);
  const markedSeconds = await page.evaluate(([first, n]) => window.storeBench.writes(first, n), [WRITES, BARE]);
  console.log(
    `writeRecord with ${MARKERS} deletion markers stored: ${BARE} sequential writes, ` +
      `${perSecond(BARE, markedSeconds).toFixed(0)} records/s`,
  );

  await page.evaluate((n) => window.storeBench.growJournal(n), JOURNAL_ENTRIES);
  // The check and the bare read take turns too; the medians are compared.
  const checks = [];
  const reads = [];
  for (let round = 0; round < 3; round++) {
    checks.push(await page.evaluate(() => window.storeBench.verify()));
    reads.push(await page.evaluate(() => window.storeBench.readJournal()));
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const check = checks.find((c) => !c.intact) ?? checks[0];
  const checkSeconds = median(checks.map((c) => c.seconds));
  const read = median(reads);
  console.log(
    `verifyAuditChain: ${check.total} entries in ${checkSeconds.toFixed(3)} s, median of 3 (aim: < 0.7 s), ` +
      (check.intact ? 'intact' : 'NOT INTACT'),
  );
  console.log(
    `reference: reading the ${JOURNAL_ENTRIES} journal entries alone, ${read.toFixed(3)} s, median of 3; ` +
      `the check takes ${(checkSeconds / read).toFixed(2)} x the bare read`,
  );

  const hash = await page.evaluate(() => window.storeBench.secretHashWithoutWebCrypto());
  console.log(
    `deriveSecretHash without WebCrypto: PIN + password (600000 iterations each) in ${hash.seconds.toFixed(2)} s, ` +
      `longest page stall ${hash.longestStallMs.toFixed(0)} ms, ` +
      (hash.matches ? 'same hashes as WebCrypto' : 'HASHES DIFFER FROM WEBCRYPTO'),
  );
  console.log(`machine: load average ${loadavg()[0].toFixed(1)} at end`);
  if (!check.intact || check.total !== JOURNAL_ENTRIES || !hash.matches) process.exitCode = 1;
} finally {
  await context.close();
  server.close();
  await rm(profile, { recursive: true, force: true });
}
