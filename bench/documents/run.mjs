// List statements of consultations in the real desktop window: opening the
// A4 viewer on 500 rows, writing the landscape PDF (first, with the
// generator's load, then warm), and the longest stall of the page's thread
// while a 2,000-row PDF is written. Prints figures; never fails on time.
import { readdir, readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startApp } from '../../e2e/lib/app.mjs';

const TABLE = 'consultations_soins';
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const ms = (value) => `${value.toFixed(0)} ms`;

function seed(browser, from, count) {
  return browser.executeAsync(
    (table, start, total, done) => {
      const request = indexedDB.open('kuvela_com_kuvela_centre_soins');
      request.onsuccess = () => {
        const tx = request.result.transaction(table, 'readwrite');
        const store = tx.objectStore(table);
        for (let i = start; i < start + total; i++) {
          const instant = new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString();
          store.put({
            id: crypto.randomUUID(), op_uuid: crypto.randomUUID(), version_enregistrement: 1,
            cree_le: instant, modifie_le: instant, est_exemple: false, est_formation: false,
            code_soin: `CON-2026-${String(i).padStart(4, '0')}`, date_soin: '12/03/2026',
            patient_nom: `Patient ${i} Mabiala`, age_patient: i % 90, motif_acte: 'Consultation paludisme',
            soignant_nom: 'IDE Kala', montant_attendu: 2500, montant_verse: 2000, reste_a_payer: 500,
            statut: 'Traité', observations: 'Constantes prises, traitement remis.',
          });
        }
        tx.oncomplete = () => setTimeout(() => done(true), 0);
      };
    },
    TABLE,
    from,
    count,
  );
}

/**
 * Clicks a control in the page and answers the milliseconds until `readySelector`
 * shows `readyText`, with the longest gap between 10 ms timer ticks meanwhile.
 * The page keeps the figures until asked: a loaded machine may take longer than
 * one driver request may wait.
 */
async function timeClick(browser, testId, readySelector, readyText) {
  await browser.execute(
    (id, selector, wanted) => {
      window.__benchTiming = null;
      let last = performance.now();
      let longest = 0;
      const ticker = setInterval(() => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
      }, 10);
      const start = performance.now();
      document.querySelector(`[data-testid="${id}"]`).click();
      const poll = () => {
        const element = document.querySelector(selector);
        if (element && element.textContent.includes(wanted)) {
          const elapsed = performance.now() - start;
          clearInterval(ticker);
          setTimeout(() => (window.__benchTiming = { elapsed, longest: Math.max(longest, performance.now() - last) }), 0);
        } else {
          setTimeout(poll, 5);
        }
      };
      poll();
    },
    testId,
    readySelector,
    readyText,
  );
  let timing = null;
  await browser.waitUntil(async () => (timing = await browser.execute(() => window.__benchTiming)) !== null, {
    timeout: 600000,
    interval: 250,
    timeoutMsg: `${testId}: "${readyText}" never shown`,
  });
  return timing;
}

async function openList(app, rows) {
  const { browser } = app;
  await browser.execute(() => localStorage.setItem('kuvela-doc-orientation-v1', JSON.stringify({ liste: 'landscape' })));
  await browser.refresh();
  await (await browser.$('[data-testid="nav-module1"]')).waitForClickable({ timeout: 20000 });
  await (await browser.$('[data-testid="nav-module1"]')).click();
  await browser.waitUntil(async () => (await (await browser.$('[data-testid="liste-module1"]')).isExisting()), { timeout: 30000 });
  // The list statement is offered once the whole table is read.
  await (await browser.$('[data-testid="apercu-module1"]')).waitForEnabled({ timeout: 60000 });
  const open = await timeClick(browser, 'apercu-module1', '[data-testid="doc-page-ind"]', 'Page 1 sur');
  console.log(`viewer on ${rows} rows, first sheet drawn: ${ms(open.elapsed)}`);
}

async function save(app, label) {
  const result = await timeClick(app.browser, 'apercu-telecharger-pdf', '[data-testid="doc-statut"]', 'Fichier enregistré dans');
  const status = await (await app.browser.$('[data-testid="doc-statut"]')).getText();
  const file = status.match(/Fichier enregistré dans : (.*\.pdf)/)[1];
  console.log(`${label}: ${ms(result.elapsed)}, longest page stall ${ms(result.longest)}, ${((await stat(file)).size / 1024).toFixed(0)} KB`);
  await app.browser.execute(() => document.querySelector('[data-testid="apercu-telecharger-pdf"]').focus());
}

async function bundleSizes() {
  const html = await readFile(path.join(root, 'dist/index.html'), 'utf8');
  const entry = html.match(/src="\.\/(assets\/index-[^"]+\.js)"/)[1];
  const bytes = async (file) => (await stat(path.join(root, 'dist', file))).size;
  const kb = (value) => `${(value / 1024).toFixed(0)} KB`;
  const names = await readdir(path.join(root, 'dist/assets'));
  const find = (prefix) => `assets/${names.find((n) => n.startsWith(prefix))}`;
  // The start-up scripts: the entry and the chunks it imports statically.
  const entryText = await readFile(path.join(root, 'dist', entry), 'utf8');
  const staticChunks = [...entryText.matchAll(/(?:from|import)\s*"\.\/([^"]+\.js)"/g)].map((m) => `assets/${m[1]}`);
  let startUp = await bytes(entry);
  for (const chunk of new Set(staticChunks)) startUp += await bytes(chunk);
  console.log(
    `start-up scripts ${kb(startUp)} (${[entry, ...new Set(staticChunks)].join(', ')}); generator ${kb(await bytes(find('pdfmake-')))}; ` +
      `fonts ${kb(await bytes(find('vfs_fonts-')))}; render worker entry ${kb(await bytes('assets/pdf-render.js'))}`,
  );
}

const app = await startApp({ width: 1400, height: 900 });
try {
  const { browser } = app;
  // A loaded machine may take longer than the driver's default 30 s to seed the records.
  await browser.setTimeout({ script: 300000 });
  await (await browser.$('[data-testid="champ-identifiant"]')).addValue('bench.chef');
  await (await browser.$('[data-testid="champ-pin"]')).addValue('482916');
  await (await browser.$('[data-testid="bouton-creer-proprietaire"]')).click();
  await (await browser.$('[data-testid="kpi-total-fiches"]')).waitForExist({ timeout: 20000 });
  await seed(browser, 0, 500);
  await openList(app, 500);
  await save(app, 'landscape list of 500 × 9, first PDF (generator loaded)');
  for (let i = 1; i <= 3; i++) await save(app, `landscape list of 500 × 9, warm PDF #${i}`);
  await seed(browser, 500, 1500);
  await openList(app, 2000);
  await save(app, 'landscape list of 2,000 × 9, first PDF after reload');
  await save(app, 'landscape list of 2,000 × 9, warm PDF');
  await bundleSizes();
} finally {
  await app.stop();
}
