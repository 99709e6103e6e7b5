// Start-up of the real desktop application on a busy centre's data: 10,000 records in
// each module, the consultations' count from BENCH_RECORDS; then the team and training
// screens' opening. Prints figures and their ratio to a kept run with 10,000
// consultations; never fails on time.
import { readdir, readFile } from 'node:fs/promises';
import { startApp, appBinary } from '../../e2e/lib/app.mjs';
import { benchRecords, keepAndCompare } from '../figures.mjs';

const RECORDS_PER_MODULE = 10000;
const CONSULTATIONS = benchRecords(RECORDS_PER_MODULE);
// Records stored per transaction: a single transaction of 50,000 records outlasts WebDriver's request on a busy machine.
const SEED_CHUNK = 10000;
const ROUNDS = 3;
const PIN = '246810';
const TABLES = [
  'consultations_soins',
  'gardes_paramedicales',
  'pharmacie_communautaire',
  'campagnes_prevention',
  'caisse_centre_soins',
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;

/** Start instant (ms since 1970) of the newest application process, from /proc. */
async function newestAppStart() {
  // The boot instant from the uptime (hundredths of a second): the kernel's
  // "btime" is rounded down to the second, which added up to a second to every start.
  const uptimeSeconds = Number((await readFile('/proc/uptime', 'utf8')).split(' ')[0]);
  const bootMs = Date.now() - uptimeSeconds * 1000;
  const ticksPerSecond = 100;
  let newest = 0;
  for (const pid of await readdir('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      const cmdline = await readFile(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmdline.startsWith(appBinary)) continue;
      const fields = (await readFile(`/proc/${pid}/stat`, 'utf8')).split(') ')[1].split(' ');
      newest = Math.max(newest, bootMs + (Number(fields[19]) / ticksPerSecond) * 1000);
    } catch {
      // the process ended meanwhile
    }
  }
  return newest;
}

/** Epoch instant at which the page set the given mark, waiting for it. */
async function markedAt(browser, name) {
  await browser.waitUntil(() => browser.execute((n) => performance.getEntriesByName(n).length > 0, name), {
    timeout: 60000,
    interval: 20,
  });
  return browser.execute((n) => performance.timeOrigin + performance.getEntriesByName(n)[0].startTime, name);
}

/**
 * Fills one module table (number `t`) with realistic records written straight into the
 * page's database and drops the kept record counts, as an import does, so the
 * next start counts the tables once.
 */
function seed(browser, table, t, from, count) {
  return browser.executeAsync(
    (table, t, from, count, done) => {
      const open = indexedDB.open('kuvela_com_kuvela_centre_soins');
      open.onerror = () => done(String(open.error));
      open.onsuccess = () => {
        const db = open.result;
        const tx = db.transaction([table, 'meta'], 'readwrite');
        tx.objectStore('meta').delete('compteurs_fiches');
        const now = new Date().toISOString();
        const store = tx.objectStore(table);
        for (let i = from; i < from + count; i++) {
          const day = String((i % 28) + 1).padStart(2, '0');
          store.put({
            id: `bench-${t}-${i}`,
            op_uuid: `op-bench-${t}-${i}`,
            version_enregistrement: 1,
            cree_le: now,
            modifie_le: now,
            est_exemple: false,
            est_formation: i % 50 === 0,
            reference: `REF-2026-${String(i).padStart(5, '0')}`,
            date: `${day}/11/2026`,
            nom: `Patient ${i} Mabiala Nkounkou`,
            quartier: ['Moungali', 'Poto-Poto', 'Bacongo', 'Ouenzé'][i % 4],
            motif: 'Consultation curative avec pansement et suivi de la tension artérielle',
            montant: 1500 + (i % 20) * 500,
            statut: ['Ouvert', 'En cours', 'Clôturé'][i % 3],
            observations:
              'Patient reçu en consultation, soins prodigués, rendez-vous de contrôle fixé dans sept jours. Pas de signe de gravité.',
          });
        }
        tx.oncomplete = () => {
          db.close();
          done('ok');
        };
        tx.onerror = () => done(String(tx.error));
      };
    },
    table,
    t,
    from,
    count,
  );
}

/**
 * Clicks a menu entry in the page and resolves with the milliseconds until the screen
 * is `ready`, and the longest stall of the page's thread from the click until one
 * second after (10 ms heartbeat).
 */
function openScreen(browser, entry) {
  return browser.executeAsync(
    (entry, done) => {
      // The page's script policy allows no code from text: each screen's sign is written out here.
      const isReady = () => {
        if (entry === 'nav-equipe') return !!document.querySelector('[data-testid="bloc-paquets-sync"]');
        // The training screen, once the learner's results are read and the practice records counted.
        const evaluate = document.querySelector('[data-testid="evaluer-module1"]');
        const card = document.querySelector('[data-testid="carte-formation-module1"]');
        return !!evaluate && !evaluate.disabled && /créées : [1-9]/.test(card.textContent);
      };
      let last = performance.now();
      let worst = 0;
      const beat = setInterval(() => {
        const now = performance.now();
        worst = Math.max(worst, now - last);
        last = now;
      }, 10);
      const start = performance.now();
      document.querySelector(`[data-testid="${entry}"]`).click();
      const poll = () => {
        if (!isReady()) return setTimeout(poll, 0);
        const elapsed = performance.now() - start;
        setTimeout(() => {
          clearInterval(beat);
          done({ elapsed, worst });
        }, 1000);
      };
      setTimeout(poll, 0);
    },
    entry,
  );
}

const SCREENS = [
  { name: 'team screen', entry: 'nav-equipe' },
  { name: 'training screen', entry: 'nav-formation' },
];

const faceShownAt = (browser, face) => markedAt(browser, `kuvela-visage-${face}`);

async function unlock(browser) {
  const pin = await browser.$('[data-testid="login-pin"]');
  await pin.waitForExist({ timeout: 60000 });
  await pin.setValue(PIN);
  await browser.execute(() => {
    window.kuvelaBenchClick = performance.timeOrigin + performance.now();
  });
  await (await browser.$('[data-testid="bouton-deverrouiller"]')).click();
  const shown = await faceShownAt(browser, 'principal');
  return shown - (await browser.execute(() => window.kuvelaBenchClick));
}

const fmt = (values) => `median ${seconds(median(values))} (${values.map(seconds).join(', ')})`;

const kept = {};
const first = await startApp({ width: 1366, height: 768, keepHome: true });
const home = first.home;
try {
  const b = first.browser;
  await (await b.$('[data-testid="champ-pin"]')).waitForExist({ timeout: 60000 });
  await (await b.$('[data-testid="champ-pin"]')).setValue(PIN);
  await (await b.$('[data-testid="bouton-creer-proprietaire"]')).click();
  await (await b.$('[data-testid="ecran-accueil"]')).waitForExist({ timeout: 60000 });
  // Seeding takes a while on a busy machine: longer than WebDriver's default script time.
  await b.setTimeout({ script: 300000 });
  // One table at a time: a single transaction of 50,000 records outlasts WebDriver's request on a busy machine.
  for (const table of TABLES) {
    const count = table === TABLES[0] ? CONSULTATIONS : RECORDS_PER_MODULE;
    for (let from = 0; from < count; from += SEED_CHUNK) {
      const seeded = await seed(b, table, TABLES.indexOf(table), from, Math.min(SEED_CHUNK, count - from));
      if (seeded !== 'ok') throw new Error(`seeding ${table} failed: ${seeded}`);
    }
  }

  const reloads = [];
  const figures = [];
  // Round 0 counts the tables again (the counts were dropped); the others read the kept counts.
  for (let round = 0; round <= ROUNDS; round++) {
    await b.execute(() => location.reload());
    await b.waitUntil(() => b.execute(() => performance.getEntriesByName('kuvela-visage-chargement').length > 0), {
      timeout: 60000,
    });
    const origin = await b.execute(() => performance.timeOrigin);
    const shown = (await faceShownAt(b, 'principal')) - origin;
    const counted = (await markedAt(b, 'kuvela-compteurs')) - origin;
    if (round === 0) {
      console.log(`first reload after the records arrived, counts rebuilt: dashboard ${seconds(shown)}, figures ${seconds(counted)}`);
      continue;
    }
    reloads.push(shown);
    figures.push(counted);
  }
  const total = await b.execute(() => document.querySelector('[data-testid="kpi-total-fiches"]')?.textContent);
  console.log(
    `records counted on the dashboard: ${total} (${CONSULTATIONS} consultations, ${TABLES.length - 1} x ${RECORDS_PER_MODULE} others, practice records excluded)`,
  );
  console.log(`reload of an unlocked window to dashboard interactive: ${fmt(reloads)}`);
  console.log(`reload of an unlocked window to the recounted figures: ${fmt(figures)}`);
  kept['reload to dashboard'] = { value: median(reloads), unit: 'ms' };
  kept['reload to recounted figures'] = { value: median(figures), unit: 'ms' };
  await b.pause(3000);
  for (const screen of SCREENS) {
    const opens = [];
    const stalls = [];
    for (let round = 0; round < ROUNDS; round++) {
      await b.execute(() => document.querySelector('[data-testid="nav-accueil"]').click());
      await b.pause(1500);
      const { elapsed, worst } = await openScreen(b, screen.entry);
      opens.push(elapsed);
      stalls.push(worst);
    }
    const ms = (values) => `median ${median(values).toFixed(0)} ms (${values.map((v) => v.toFixed(0)).join(', ')})`;
    console.log(`${screen.name}: click to shown ${ms(opens)}, longest stall until a second after ${ms(stalls)} (aim < 300 ms)`);
    kept[`${screen.name} open`] = { value: median(opens), unit: 'ms' };
    kept[`${screen.name} longest stall`] = { value: median(stalls), unit: 'ms' };
  }
} finally {
  await first.stop();
}

const firstScripts = [];
const starts = [];
const counted = [];
const unlocks = [];
for (let round = 0; round < ROUNDS; round++) {
  const app = await startApp({ width: 1366, height: 768, home, keepHome: round < ROUNDS - 1 });
  try {
    const started = await newestAppStart();
    firstScripts.push((await faceShownAt(app.browser, 'chargement')) - started);
    starts.push((await faceShownAt(app.browser, 'deverrouillage')) - started);
    counted.push((await markedAt(app.browser, 'kuvela-compteurs')) - started);
    unlocks.push(await unlock(app.browser));
  } finally {
    await app.stop();
  }
}
console.log(`process start to the page's loading text (window, web view, script): ${fmt(firstScripts)}`);
console.log(`process start to unlock screen interactive: ${fmt(starts)}`);
console.log(`process start to records recounted (behind the unlock screen): ${fmt(counted)}`);
console.log(`unlock button (PIN check) to dashboard interactive: ${fmt(unlocks)}`);
console.log(`process start to dashboard, without the typing: about ${seconds(median(starts) + median(unlocks))}`);
const load = (await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ');
console.log(`machine load average during the run: ${load}`);
kept['process start to unlock screen'] = { value: median(starts), unit: 'ms' };
kept['process start to records recounted'] = { value: median(counted), unit: 'ms' };
kept['unlock to dashboard'] = { value: median(unlocks), unit: 'ms' };
kept['start to dashboard'] = { value: median(starts) + median(unlocks), unit: 'ms' };
await keepAndCompare('shell', CONSULTATIONS, kept);
