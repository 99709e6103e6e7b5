// Measures, in the real desktop window with 10,000 records in each of the five
// modules (BENCH_RECORDS consultations, and as many in each other module up to
// 10,000): backup export and restore, package export and import (seconds, from
// the click to the result message), the file sizes, the longest stall of the
// page's main thread during each (a 10 ms heartbeat) with the phases running
// then, and the time of each phase the page and its workers measured (phases of
// a worker overlap those of the page), and each step's ratio to a kept run with
// 10,000 consultations. Never fails on time.
import { readdir, readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { StringDecoder } from 'node:string_decoder';
import { appBinary, startApp } from '../../e2e/lib/app.mjs';
import { benchRecords, keepAndCompare, USUAL_RECORDS } from '../figures.mjs';

// BENCH_RECORDS sets a smaller centre for a quick look, or a larger one. BENCH_BASELINE
// names another build of the application: each step then runs on it and on this one
// in turn, so that both meet the same load.
const RECORDS = benchRecords();
const recordsOf = (table) => (table === 'consultations_soins' ? RECORDS : Math.min(RECORDS, USUAL_RECORDS));
// Records stored per transaction: one transaction of a hundred thousand outlasts WebDriver's request.
const SEED_CHUNK = 10_000;
const PASS = 'mesure-sauvegarde';
// Each module's first four list columns, which the store indexes. A real record fills
// them, and each filled one costs the database an index entry: records without them
// were written twice as fast as real ones.
const INDEXED_COLUMNS = {
  consultations_soins: ['code_soin', 'date_soin', 'patient_nom', 'motif_acte'],
  gardes_paramedicales: ['code_garde', 'date_garde', 'agent_nom', 'qualification'],
  pharmacie_communautaire: ['code_med', 'designation_dci', 'forme_dosage', 'quantite_stock'],
  campagnes_prevention: ['code_action', 'date_action', 'programme_sante', 'zone_quartier'],
  caisse_centre_soins: ['numero_piece', 'date_operation', 'type_mouvement', 'poste_caisse'],
};
const TABLES = Object.keys(INDEXED_COLUMNS);
const CHUNK = 16 * 1024 * 1024;
const SCREEN_SETTLE_MS = 1500;

const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
const mb = (bytes) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;

function seed(browser, table, from, count) {
  return browser.executeAsync(
    (name, [code, date, who, what], from, count, done) => {
      const request = indexedDB.open('kuvela_com_kuvela_centre_soins');
      request.onsuccess = () => {
        const tx = request.result.transaction(name, 'readwrite');
        const store = tx.objectStore(name);
        for (let i = from; i < from + count; i++) {
          const instant = new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString();
          store.put({
            id: crypto.randomUUID(),
            op_uuid: crypto.randomUUID(),
            version_enregistrement: 1 + (i % 3),
            cree_le: instant,
            modifie_le: instant,
            est_exemple: false,
            est_formation: false,
            [code]: `REF-2026-${i}`,
            [date]: `${String((i % 28) + 1).padStart(2, '0')}/03/2026`,
            [who]: `Patient ${i} Mabiala`,
            [what]: 'Consultation paludisme',
            montant: 1500 + (i % 20) * 250,
            statut: 'Traité',
            observations: 'Constantes prises, traitement remis, revoir dans 3 jours si la fièvre persiste.',
          });
        }
        tx.oncomplete = () => {
          request.result.close();
          done(true);
        };
      };
    },
    table,
    INDEXED_COLUMNS[table],
    from,
    count,
  );
}

/** Clicks a control, then waits for the message box to name the result; gives the time, the longest stall and the phases. */
async function timed(browser, act, resultId, expected) {
  await browser.execute(() => {
    window.__bench = { started: performance.now(), last: performance.now(), worst: 0, worstFrom: 0, long: 0, measures: [] };
    // The page takes its measures off the timeline as it lays them: an observer collects them.
    const keep = (entries) => window.__bench.measures.push(...entries.map((m) => ({ name: m.name, start: m.startTime, duration: m.duration })));
    window.__bench.observer = new PerformanceObserver((list) => keep(list.getEntries()));
    window.__bench.observer.observe({ type: 'measure' });
    window.__bench.keep = keep;
    window.__bench.timer = setInterval(() => {
      const now = performance.now();
      if (now - window.__bench.last > 100) window.__bench.long += 1;
      if (now - window.__bench.last > window.__bench.worst) {
        window.__bench.worst = now - window.__bench.last;
        window.__bench.worstFrom = window.__bench.last;
      }
      window.__bench.last = now;
    }, 10);
  });
  const start = Date.now();
  await act();
  await browser.waitUntil(
    async () => {
      const el = await browser.$(`[data-testid="${resultId}"]`);
      return (await el.isExisting()) && expected.test(await el.getText());
    },
    { timeout: 600_000, interval: 100 },
  );
  const elapsed = Date.now() - start;
  const { worst, worstFrom, at, long, measures } = await browser.execute(() => {
    clearInterval(window.__bench.timer);
    window.__bench.keep(window.__bench.observer.takeRecords());
    window.__bench.observer.disconnect();
    const { worst, worstFrom, started, long, measures } = window.__bench;
    return { worst, worstFrom, at: worstFrom - started, long, measures };
  });
  return { elapsed, worst, at, long, phases: phaseSplit(measures), stalledIn: phasesDuring(measures, worstFrom, worstFrom + worst) };
}

/** Time per named phase (summed over its repeats), in order of first start. */
function phaseSplit(measures) {
  const byName = new Map();
  for (const m of [...measures].sort((a, b) => a.start - b.start)) {
    const seen = byName.get(m.name) ?? { total: 0, count: 0 };
    byName.set(m.name, { total: seen.total + m.duration, count: seen.count + 1 });
  }
  return [...byName].map(([name, { total, count }]) => `${name} ${seconds(total)}${count > 1 ? ` (x${count})` : ''}`).join(' | ');
}

/** The phases running while the page's thread was held. */
function phasesDuring(measures, from, to) {
  const names = measures.filter((m) => m.start < to && m.start + m.duration > from).map((m) => m.name);
  return [...new Set(names)].join(', ') || 'no measured phase';
}

// Each step's time by build, kept for the ratio to the usual run.
const kept = {};

function report(side, label, run, extra = '') {
  kept[`${side.name}${label}`] = {
    value: run.elapsed,
    unit: 'ms',
    where: `${run.phases}; longest stall ${run.worst.toFixed(0)} ms during ${run.stalledIn}`,
  };
  console.log(`${side.name}${label}: ${seconds(run.elapsed)}, longest stall ${run.worst.toFixed(0)} ms at +${seconds(run.at)} (during: ${run.stalledIn}), ${run.long} over 100 ms${extra}`);
  console.log(`  phases: ${run.phases}`);
}

/**
 * Puts a large file in the page, in slices, ready for a chooser: one WebDriver
 * message cannot hold hundreds of megabytes, and a person's chooser hands the
 * file over at once, so this is not part of what is measured.
 */
async function stage(browser, name, file) {
  await browser.execute(() => {
    window.__benchParts = [];
  });
  // Read as bytes: a large centre's backup is longer than the longest text Node can hold.
  const bytes = await readFile(file);
  const decoder = new StringDecoder('utf8');
  for (let start = 0; start < bytes.length; start += CHUNK) {
    await browser.execute((part) => window.__benchParts.push(part), decoder.write(bytes.subarray(start, start + CHUNK)));
  }
  // The web view hands a new file's bytes to another process; a first read waits
  // until that is done, as it is for a file a person chooses on disk.
  await browser.executeAsync((fileName, done) => {
    window.__benchFile = new File(window.__benchParts, fileName, { type: 'application/json' });
    window.__benchParts = [];
    window.__benchFile.slice(0, 1).arrayBuffer().then(() => done(true));
  }, name);
}

/** Hands the staged file to a chooser, as a person choosing it would. */
function handOver(browser, testId) {
  return browser.execute((id) => {
    const input = document.querySelector(`[data-testid="${id}"]`);
    const transfer = new DataTransfer();
    transfer.items.add(window.__benchFile);
    input.files = transfer.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, testId);
}

async function newest(folder, pattern) {
  const names = (await readdir(folder)).filter((n) => pattern.test(n)).sort();
  const file = path.join(folder, names.at(-1));
  return { file, size: (await stat(file)).size };
}

async function createOwner(browser, name) {
  const byTestId = (id) => browser.$(`[data-testid="${id}"]`);
  await (await byTestId('champ-pin')).setValue('482916');
  await (await byTestId('bouton-etape-structure')).click();
  await (await byTestId('champ-nom-structure')).setValue(name);
  await (await byTestId('bouton-creer-proprietaire')).click();
  await (await byTestId('ecran-accueil')).waitForExist({ timeout: 20000 });
}

const click = async (browser, id) => {
  const el = await browser.$(`[data-testid="${id}"]`);
  await el.waitForClickable({ timeout: 60000 });
  await el.click();
};

/** Restores the backup file through the settings screen: decryption up to the preview, then the replacement. */
async function restore(side, browser, where) {
  await stage(browser, 'sauvegarde.kuvela.json', side.backup);
  await handOver(browser, 'input-restaurer-sauvegarde');
  const phrase = await browser.$('[data-testid="input-phrase-sauvegarde"]');
  await phrase.waitForExist({ timeout: 600_000 });
  await phrase.setValue(PASS);
  const decrypted = await timed(browser, () => click(browser, 'confirmer-sauvegarde'), 'apercu-restauration', /./);
  const restored = await timed(browser, () => click(browser, 'confirmer-restauration'), 'message-parametres', /Sauvegarde restaurée|invalide/);
  report(side, `backup restore ${where}, decrypt to preview`, decrypted);
  report(side, `backup restore ${where}, replace`, restored);
}

/** The steps in order, each run on every build before the next one starts. */
const steps = [
  async function seedCentre(side) {
    await createOwner(side.app.browser, 'Centre mesuré');
    const start = Date.now();
    for (const table of TABLES) {
      for (let from = 0; from < recordsOf(table); from += SEED_CHUNK) {
        await seed(side.app.browser, table, from, Math.min(SEED_CHUNK, recordsOf(table) - from));
      }
    }
    // The floor under any restore or import: bare puts, none awaited, one transaction per module and chunk.
    const counts = TABLES.map(recordsOf).join(' + ');
    console.log(`${side.name}seeding, bare puts (${counts} records): ${seconds(Date.now() - start)}`);
  },
  async function exportBackup(side) {
    const { browser } = side.app;
    await click(browser, 'bouton-parametres');
    await click(browser, 'btn-exporter-sauvegarde');
    await (await browser.$('[data-testid="input-phrase-sauvegarde"]')).setValue(PASS);
    await (await browser.$('[data-testid="input-phrase-sauvegarde-confirmation"]')).setValue(PASS);
    const exported = await timed(browser, () => click(browser, 'confirmer-sauvegarde'), 'message-parametres', /Sauvegarde chiffrée|Échec/);
    const file = await newest(side.folder, /^csc-sauvegarde-\d+\.kuvela\.json$/);
    side.backup = file.file;
    report(side, 'backup export', exported, `, file ${mb(file.size)}`);
  },
  // The device still holds what the backup holds: the usual restore after a mistake.
  (side) => restore(side, side.app.browser, 'over the same records'),
  async function exportPackage(side) {
    const { browser } = side.app;
    await click(browser, 'nav-equipe');
    await (await browser.$('[data-testid="bloc-paquets-sync"]')).waitForExist({ timeout: 60000 });
    // Opening the screen is not part of the export.
    await browser.pause(SCREEN_SETTLE_MS);
    const packed = await timed(browser, () => click(browser, 'btn-exporter-paquet-sync'), 'message-paquet-sync', /exporté|Échec/);
    const file = await newest(side.folder, /^sync-csc-\d+\.json$/);
    side.pack = file.file;
    report(side, 'package export', packed, `, file ${mb(file.size)}`);
  },
  async function importPackage(side) {
    const { browser } = side.second;
    await createOwner(browser, 'Second poste');
    await click(browser, 'nav-equipe');
    await stage(browser, 'paquet.json', side.pack);
    const imported = await timed(browser, () => handOver(browser, 'input-importer-paquet-sync'), 'message-paquet-sync', /^Synchronisation|invalide/);
    report(side, 'package import on an empty device', imported);
    const again = await timed(browser, () => handOver(browser, 'input-importer-paquet-sync'), 'message-paquet-sync', /^Synchronisation : 0 ajouté/);
    report(side, 'package import again (nothing new)', again);
  },
  // A new or wiped computer: every record is written.
  async function restoreOnNewDevice(side) {
    const { browser } = side.third;
    await createOwner(browser, 'Poste neuf');
    await click(browser, 'bouton-parametres');
    await restore(side, browser, 'on an empty device');
  },
];

const builds = process.env.BENCH_BASELINE
  ? [
      { name: '[baseline] ', binary: process.env.BENCH_BASELINE },
      { name: '[this build] ', binary: appBinary },
    ]
  : [{ name: '', binary: appBinary }];
const sides = [];
try {
  for (const { name, binary } of builds) {
    const start = async () => {
      const app = await startApp({ width: 1280, height: 900, binary });
      // A large file's first read waits for the web view to take it over: on a busy machine longer than WebDriver's default script time.
      await app.browser.setTimeout({ script: 300_000 });
      return app;
    };
    const app = await start();
    sides.push({ name, app, second: await start(), third: await start(), folder: path.join(app.documents, 'Kuvela Centre Soins Pro') });
  }
  // Each step goes first on the other build than the step before: what one build's
  // step leaves running (a collection, the database settling) slows whichever comes next.
  for (const [i, step] of steps.entries()) {
    for (const side of i % 2 === 0 ? sides : [...sides].reverse()) await step(side);
  }
} finally {
  for (const side of sides) {
    for (const app of [side.app, side.second, side.third]) await app.stop();
  }
}
await keepAndCompare('backup', RECORDS, kept);
