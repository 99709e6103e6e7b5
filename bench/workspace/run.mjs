// Measures the consultations workspace in the real desktop window with
// 10,000 consultations stored (BENCH_RECORDS for another count): showing the
// list after opening the module, a keystroke in the search box, and a re-sort,
// at a wide window and at phone width. Prints medians, and the ratio of each
// step to a kept run with 10,000; never fails on time.
import { startApp } from '../../e2e/lib/app.mjs';
import { benchRecords, keepAndCompare } from '../figures.mjs';

const RECORDS = benchRecords();
// Records stored per transaction: one transaction of a hundred thousand outlasts WebDriver's request.
const SEED_CHUNK = 10_000;
const WIDE = 1280;
const PHONE = 400;
const ROUNDS = 5;
const MODULE = 'module1';
const TABLE = 'consultations_soins';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;

/** Stores consultations `from` to `from + count` in one transaction, shaped as the store writes them. */
function seed(browser, from, count) {
  return browser.executeAsync(
    (table, from, count, done) => {
      const statuses = ['Traité', 'Observation jour', 'Pansement suivi', 'Référé hôpital'];
      const acts = ['Consultation paludisme', 'Pansement & Suture', 'Injection / Perfusion', 'Suivi tension / glycémie', 'Consultation pédiatrique'];
      const names = ['Mabiala', 'Nganga', 'Loemba', 'Mavoungou', 'Kaya', 'Moukouri', 'Bouanga', 'Itoua'];
      const pad = (n, w) => String(n).padStart(w, '0');
      const request = indexedDB.open('kuvela_com_kuvela_centre_soins');
      request.onsuccess = () => {
        const tx = request.result.transaction(table, 'readwrite');
        const store = tx.objectStore(table);
        for (let i = from; i < from + count; i++) {
          const instant = new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString();
          const expected = 1500 + (i % 20) * 250;
          const paid = 1000 + (i % 16) * 250;
          store.put({
            id: crypto.randomUUID(),
            op_uuid: crypto.randomUUID(),
            version_enregistrement: 1,
            cree_le: instant,
            modifie_le: instant,
            est_exemple: false,
            est_formation: false,
            code_soin: `CON-2026-${pad(i % 10000, 4)}`,
            date_soin: `${pad((i % 28) + 1, 2)}/${pad((i % 12) + 1, 2)}/${2020 + (i % 7)}`,
            patient_nom: `${names[i % names.length]} Patient ${i}`,
            age_patient: i % 90,
            motif_acte: acts[i % acts.length],
            soignant_nom: `IDE ${names[(i * 7) % names.length]}`,
            montant_attendu: expected,
            montant_verse: paid,
            reste_a_payer: Math.max(0, expected - paid),
            statut: statuses[i % statuses.length],
            observations: 'Constantes prises, traitement remis, revoir dans 3 jours si la fièvre persiste.',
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
 * Does one kind of action in the page ("open", "search" or "sort") and resolves
 * with the milliseconds until its result shows and the page has laid the change
 * out. Frames are not waited for: under Xvfb the web view paints only a few
 * frames per second, so a frame would measure the virtual display, not the
 * application. The page's script policy allows no code from text: every action
 * is written out here.
 */
function timeInPage(browser, kind, arg = '') {
  return browser.executeAsync(
    (kind, arg, module, done) => {
      const rows = () => document.querySelectorAll(`[data-testid="liste-${module}"] tbody tr`);
      const shown = () => {
        const button = [...document.querySelectorAll('.kuvela-ws-sort')].find((b) => b.textContent.startsWith(arg));
        return button && `${button.textContent}|${rows()[0].textContent}`;
      };
      let ready = () => true;
      const start = performance.now();
      if (kind === 'open') {
        // At phone width the module is reached from the bottom bar.
        (document.querySelector(`[data-testid="nav-${module}"]`) ?? document.querySelector(`[data-testid="bnav-${module}"]`)).click();
        ready = () => rows().length > 0;
      } else if (kind === 'search') {
        const box = document.querySelector(`[data-testid="recherche-${module}"]`);
        box.value = arg;
        box.dispatchEvent(new Event('input', { bubbles: true }));
      } else {
        const before = shown();
        // A heading this width's table does not have measures nothing.
        if (!before) return done(null);
        [...document.querySelectorAll('.kuvela-ws-sort')].find((b) => b.textContent.startsWith(arg)).click();
        ready = () => shown() !== before;
      }
      // State changes render in a microtask, so each poll sees them done.
      const poll = () => {
        if (ready()) {
          void document.body.offsetHeight;
          const elapsed = performance.now() - start;
          setTimeout(() => done(elapsed), 0);
        } else {
          setTimeout(poll, 0);
        }
      };
      setTimeout(poll, 0);
    },
    kind,
    arg,
    MODULE,
  );
}

const openModule = (browser) => timeInPage(browser, 'open');

// Many keystrokes leave the count unchanged ("P" matches every record): the
// measure runs to the layout that follows the input event.
const searchKeystroke = (browser, text) => timeInPage(browser, 'search', text);

async function resort(browser, heading) {
  const elapsed = await timeInPage(browser, 'sort', heading);
  if (elapsed === null) throw new Error(`no sort heading "${heading}" in the list`);
  return elapsed;
}

// The wide table's headings, and the phone table's, which shows fewer columns.
const SORT_HEADINGS = new Map([
  [WIDE, ['Nom du patient', 'Montant payé', 'Date visite']],
  [PHONE, ['Réf.', 'Montant', 'Statut']],
]);

const app = await startApp({ width: WIDE, height: 900 });
const { browser } = app;
try {
  const byTestId = (id) => browser.$(`[data-testid="${id}"]`);
  await (await byTestId('champ-identifiant')).waitForDisplayed({ timeout: 60000 });
  await (await byTestId('champ-identifiant')).setValue('mesure');
  await (await byTestId('champ-pin')).setValue('482916');
  await (await byTestId('bouton-creer-proprietaire')).click();
  await (await byTestId(`nav-${MODULE}`)).waitForDisplayed({ timeout: 60000 });
  // Seeding takes a while on a busy machine: longer than WebDriver's default script time.
  await browser.setTimeout({ script: 300000 });
  const seeding = Date.now();
  for (let from = 0; from < RECORDS; from += SEED_CHUNK) await seed(browser, from, Math.min(SEED_CHUNK, RECORDS - from));
  console.log(`seeded ${RECORDS} consultations in ${((Date.now() - seeding) / 1000).toFixed(1)} s`);

  // The dashboard recounts every table when shown and the workspace reads its
  // table again after showing it: each measure starts once the page is idle.
  const settle = () => browser.pause(RECORDS > 20_000 ? 8000 : 3000);
  const home = async () => {
    await browser.execute(() => (document.querySelector('[data-testid="nav-accueil"]') ?? document.querySelector('[data-testid="bnav-accueil"]'))?.click());
    await settle();
  };
  const figures = {};
  for (const width of [WIDE, PHONE]) {
    await browser.setWindowSize(width, 900);
    const inner = await browser.execute(() => window.innerWidth);
    const opens = [];
    const searches = [];
    const sorts = [];
    for (let round = 0; round < ROUNDS; round++) {
      await home();
      opens.push(await openModule(browser));
      const shown = await browser.execute(
        (id) => document.querySelectorAll(`[data-testid="liste-${id}"] tbody tr`).length,
        MODULE,
      );
      if (round === 0) console.log(`\nwindow ${width} px (page ${inner} px): list opened with ${shown} rows rendered of ${RECORDS} records`);
      await settle();
      // Typing "Patient 12" one key at a time, then clearing the box.
      let typed = '';
      for (const key of 'Patient 12') {
        typed += key;
        searches.push(await searchKeystroke(browser, typed));
      }
      searches.push(await searchKeystroke(browser, ''));
      for (const heading of SORT_HEADINGS.get(width)) sorts.push(await resort(browser, heading));
    }
    const [first, ...reopens] = opens;
    console.log(`open module -> first rows shown: first open ${ms(first)}, reopen median ${ms(median(reopens))}, worst ${ms(Math.max(...reopens))} (aim < 250 ms)`);
    console.log(`search keystroke -> list updated: median ${ms(median(searches))}, worst ${ms(Math.max(...searches))} (aim < 100 ms)`);
    console.log(`re-sort -> list updated: median ${ms(median(sorts))}, worst ${ms(Math.max(...sorts))} (aim < 300 ms)`);
    figures[`first open at ${width} px`] = { value: first, unit: 'ms' };
    figures[`reopen at ${width} px`] = { value: median(reopens), unit: 'ms' };
    figures[`search keystroke at ${width} px`] = { value: median(searches), unit: 'ms' };
    figures[`re-sort at ${width} px`] = { value: median(sorts), unit: 'ms' };
  }
  await keepAndCompare('workspace', RECORDS, figures);
} finally {
  await app.stop();
}
