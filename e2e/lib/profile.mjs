// A known starting point for an end-to-end test in a window that stays open across
// the tests of a suite (a new window per test costs seconds each): the page's storage
// is emptied and the page reloaded, the owner is created through the setup assistant,
// then, when asked, the sample records, further records stored as the page stores
// them, a theme and a window size.
//
//   import { freshProfile, storeRecords } from './lib/profile.mjs';
//   await freshProfile(app.browser, { pin: '482915', structure: 'CSI Moungali', samples: true });
//   await storeRecords(app.browser, 'consultations_soins', [record]);   // then reloads the page

import { DATABASE, ui } from './ui.mjs';

export const WIDE = { width: 1280, height: 900 };
// The key under which the page keeps its per-table record counts.
const RECORD_COUNTS_KEY = 'compteurs_fiches';

/** Empties the page's database, local and session storage, and reloads it on the setup assistant. */
export async function emptyStorage(browser) {
  const outcome = await browser.executeAsync((name, done) => {
    localStorage.clear();
    sessionStorage.clear();
    const request = indexedDB.deleteDatabase(name);
    request.onsuccess = () => {
      localStorage.clear();
      sessionStorage.clear();
      done('deleted');
    };
    request.onerror = () => done(`refused: ${request.error}`);
    // Another connection held on: the reload closes it, and the deletion then completes
    // before the reloaded page may open the database again.
    request.onblocked = () => done('blocked');
  }, DATABASE);
  if (outcome.startsWith('refused')) throw new Error(`the page's database could not be emptied: ${outcome}`);
  await browser.refresh();
  await ui(() => browser).waitFor('champ-pin', 60000);
}

/**
 * Starts from an empty profile: the owner created through the assistant (step two only
 * when a structure or a signatory is given), then the samples and the theme if asked.
 * Ends on the dashboard at the given window size.
 */
export async function freshProfile(
  browser,
  { identifiant, pin = '482915', structure, signataire, samples = false, theme = 'clair', size = WIDE } = {},
) {
  const h = ui(() => browser);
  await browser.setWindowSize(WIDE.width, WIDE.height);
  await emptyStorage(browser);
  if (identifiant) await h.type('champ-identifiant', identifiant);
  await h.type('champ-pin', pin);
  if (structure || signataire) {
    await h.click('bouton-etape-structure');
    if (structure) await h.type('champ-nom-structure', structure);
    if (signataire) await h.type('champ-signataire-nom', signataire);
  }
  await h.click('bouton-creer-proprietaire');
  await h.waitFor('ecran-accueil');
  if (samples) {
    await h.click('charger-exemples-accueil');
    await browser.waitUntil(async () => (await h.text('kpi-total-fiches')) === '10', {
      timeout: 15000,
      timeoutMsg: 'the samples were never counted',
    });
  }
  if (theme !== 'clair') {
    await h.click('bouton-theme');
    const shown = () => browser.execute(() => document.documentElement.getAttribute('data-theme'));
    await browser.waitUntil(async () => (await shown()) === theme, {
      timeout: 5000,
      timeoutMsg: `the theme never became ${theme}`,
    });
  }
  if (size.width !== WIDE.width || size.height !== WIDE.height) await browser.setWindowSize(size.width, size.height);
}

/**
 * Stores rows in one table of the page's database as they are, drops the kept record
 * counts (the page recounts them), and reloads the page so that it reads them: the
 * session stays open and the page comes back on the dashboard.
 */
export async function storeRecords(browser, table, rows) {
  const stored = await browser.executeAsync(
    (name, storeName, countsKey, values, done) => {
      const open = indexedDB.open(name);
      open.onerror = () => done(String(open.error));
      open.onsuccess = () => {
        const tx = open.result.transaction([storeName, 'meta'], 'readwrite');
        for (const value of values) tx.objectStore(storeName).put(value);
        tx.objectStore('meta').delete(countsKey);
        tx.oncomplete = () => {
          open.result.close();
          done('stored');
        };
        tx.onabort = () => done(String(tx.error));
      };
    },
    DATABASE,
    table,
    RECORD_COUNTS_KEY,
    rows,
  );
  if (stored !== 'stored') throw new Error(`rows not stored in ${table}: ${stored}`);
  await browser.refresh();
  await ui(() => browser).waitFor('ecran-accueil', 60000);
}
