// The module workspace in the real desktop window: a nurse's day on the
// consultations module, on a wide window and on a phone-sized one. Each test starts
// from an empty profile holding only the records it names.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { startApp } from './lib/app.mjs';
import { freshProfile, storeRecords, WIDE } from './lib/profile.mjs';
import { ui } from './lib/ui.mjs';

const ARTIFACTS = new URL('./artifacts/', import.meta.url).pathname;
const M = 'module1';
const SOINS = 'consultations_soins';
const PHONE = { width: 400, height: 800 };
const USER = 'infirmier.chef';

let app;
let browser;

const steps = ui(() => browser);
const { tid: byTestId, text, value, click, typeInto, clickText } = steps;

async function messageIs(expected) {
  await steps.waitText('message-info-module', expected, 5000);
}

/** Number of rows of the displayed list. */
const rowCount = () => steps.rowCount(M);

/** A consultation as the page stores it; `n` orders the creation instants. */
function consultation(n, fields) {
  const instant = new Date(Date.UTC(2026, 10, 2, 8) + n * 60000).toISOString();
  const record = {
    id: `essai-${n}`,
    op_uuid: `op-essai-${n}`,
    code_soin: `CON-2611-${String(n).padStart(4, '0')}`,
    date_soin: '02/11/2026',
    age_patient: 30,
    motif_acte: 'Consultation paludisme',
    soignant_nom: 'IDE Kala',
    montant_attendu: 3500,
    montant_verse: 2000,
    statut: 'Traité',
    est_formation: false,
    cree_le: instant,
    modifie_le: instant,
    version_enregistrement: 1,
    ...fields,
  };
  return { ...record, reste_a_payer: Math.max(0, record.montant_attendu - record.montant_verse) };
}

const THREE_PATIENTS = [
  consultation(1, { patient_nom: 'Awa Loemba-Ngoma' }),
  consultation(2, { patient_nom: 'Bienvenu Itoua', statut: 'Référé hôpital' }),
  consultation(3, { patient_nom: 'Grâce Mabiala', montant_verse: 500, statut: 'Observation jour' }),
];

/** An empty profile holding only `records`, the consultations list open at `size`. */
async function start({ records = [], size = WIDE } = {}) {
  await freshProfile(browser, { identifiant: USER, pin: '482916' });
  if (records.length > 0) await storeRecords(browser, SOINS, records);
  await click(`nav-${M}`);
  await (await byTestId(`module-${M}`)).waitForDisplayed();
  if (size !== WIDE) await browser.setWindowSize(size.width, size.height);
}

/** Waits for the phone list; a timeout says what the page showed instead. */
async function phoneListShown() {
  try {
    await (await browser.$('.kuvela-ws-phone-table')).waitForExist({ timeout: 15000 });
  } catch (error) {
    const shown = await browser.execute(
      (id) => `width ${innerWidth}, root "${document.documentElement.className}": ${document.querySelector(`[data-testid="module-${id}"]`)?.textContent.slice(0, 300)}`,
      M,
    );
    throw new Error(`the phone list never showed (${shown})`, { cause: error });
  }
}

async function fillConsultation({ patient, age = '29', tarif = '3500', paye = '2000', statut }) {
  await click(`ajouter-${M}`);
  await typeInto('champ-patient_nom', patient);
  await typeInto('champ-age_patient', age);
  await typeInto('champ-soignant_nom', 'IDE Kala');
  await typeInto('champ-montant_attendu', tarif);
  await typeInto('champ-montant_verse', paye);
  if (statut) await (await byTestId('champ-statut')).selectByVisibleText(statut);
}

/** The journal in chain order, each seal checked with Node's own SHA-256. */
async function checkedJournal() {
  const entries = (await steps.readStore('journal')).sort((a, b) => (a.horodatage < b.horodatage ? -1 : 1));
  let previous = '0'.repeat(64);
  for (const e of entries) {
    assert.equal(e.hash_precedent, previous);
    const chained = `${e.hash_precedent}|${e.horodatage}|${e.utilisateur}|${e.action}|${e.cible}|${e.details}`;
    assert.equal(createHash('sha256').update(chained, 'utf8').digest('hex'), e.hash_courant);
    previous = e.hash_courant;
  }
  return entries;
}

before(async () => {
  app = await startApp(WIDE);
  browser = app.browser;
});

after(async () => {
  await app?.stop();
});

describe('consultations on a wide window', () => {
  it('creates a consultation while the balance follows the amounts', async () => {
    await start();
    await fillConsultation({ patient: 'Awa Loemba' });
    assert.equal(await value('champ-reste_a_payer'), '1 500 FCFA');
    assert.match(await value('champ-code_soin'), /^CON-\d{4}-\d{4}$/);
    await app.screenshot(`${ARTIFACTS}workspace-form-wide.png`);
    await click('calendrier-date_soin');
    await (await byTestId('calendrier-popover-date_soin')).waitForDisplayed();
    await app.screenshot(`${ARTIFACTS}workspace-calendar-open.png`);
    await browser.keys('Escape');
    await (await byTestId('calendrier-popover-date_soin')).waitForExist({ reverse: true });
    await click('bouton-enregistrer');
    await messageIs('Enregistrement créé avec succès.');
    assert.equal(await rowCount(), 1);
    const [stored] = await steps.readStore(SOINS);
    assert.deepEqual([stored.patient_nom, stored.reste_a_payer, stored.version_enregistrement], ['Awa Loemba', 1500, 1]);
    const creation = (await checkedJournal()).at(-1);
    assert.deepEqual([creation.action, creation.utilisateur], ['CREATION', USER]);
  });

  it('modifies a consultation into version 2', async () => {
    await start({ records: [consultation(1, { patient_nom: 'Awa Loemba' })] });
    await click(`modifier-ligne-${M}`);
    await typeInto('champ-patient_nom', 'Awa Loemba-Ngoma');
    await browser.keys('Enter');
    await messageIs('Modifications enregistrées.');
    await clickText(`[data-testid="liste-${M}"] button`, 'Ouvrir');
    assert.match(await text(`fiche-${M}`), /Version 2/);
    assert.match(await text(`fiche-${M}`), /Awa Loemba-Ngoma/);
    await click('btn-fermer-vue-module');
    assert.equal((await checkedJournal()).at(-1).action, 'MODIFICATION');
  });

  it('refuses a negative age and stores nothing', async () => {
    await start();
    await fillConsultation({ patient: 'Bienvenu Itoua', age: '-3' });
    await click('bouton-enregistrer');
    const form = await browser.$('form.kuvela-ws-form');
    await browser.waitUntil(async () => (await form.getText()).includes('Le champ « Âge (ans) » ne peut pas être négatif.'));
    assert.equal(await value('champ-patient_nom'), 'Bienvenu Itoua');
    assert.deepEqual(await steps.readStore(SOINS), []);
    await typeInto('champ-age_patient', '41');
    await (await byTestId('champ-statut')).selectByVisibleText('Référé hôpital');
    await click('bouton-enregistrer');
    await messageIs('Enregistrement créé avec succès.');
    assert.equal(await rowCount(), 1);
  });

  it('keeps a half-filled new record after abandoning it', async () => {
    await start();
    await fillConsultation({ patient: 'Grâce Mabiala', paye: '500', statut: 'Observation jour' });
    const reference = await value('champ-code_soin');
    await click('btn-retour-vue-module');
    await click('btn-abandonner-saisie');
    await (await byTestId('bouton-enregistrer')).waitForExist({ reverse: true });
    assert.deepEqual(await steps.readStore(SOINS), []);
    await click(`ajouter-${M}`);
    assert.equal(await value('champ-code_soin'), reference);
    assert.equal(await value('champ-patient_nom'), 'Grâce Mabiala');
    assert.equal(await value('champ-montant_verse'), '500');
    assert.equal(await value('champ-statut'), 'Observation jour');
    await click('bouton-enregistrer');
    await messageIs('Enregistrement créé avec succès.');
  });

  it('searches without accents, filters and sorts', async () => {
    await start({ records: THREE_PATIENTS });
    await browser.waitUntil(async () => (await rowCount()) === 3);
    await typeInto(`recherche-${M}`, 'REFERE');
    await browser.waitUntil(async () => (await rowCount()) === 1);
    assert.match(await text(`liste-${M}`), /Bienvenu Itoua/);
    await typeInto(`recherche-${M}`, '');
    await (await byTestId(`filtre-${M}`)).selectByVisibleText('Observation jour');
    await browser.waitUntil(async () => (await rowCount()) === 1);
    assert.match(await text(`liste-${M}`), /Grâce Mabiala/);
    await (await byTestId(`filtre-${M}`)).selectByVisibleText('Tous');
    await browser.waitUntil(async () => (await rowCount()) === 3);
    await clickText('th button', 'Montant payé');
    const paid = () =>
      browser.execute((id) =>
        [...document.querySelectorAll(`[data-testid="liste-${id}"] tbody tr td:nth-child(6)`)].map((td) => td.textContent),
      M);
    assert.deepEqual(await paid(), ['500 FCFA', '2 000 FCFA', '2 000 FCFA']);
    await clickText('th button', 'Montant payé');
    assert.deepEqual(await paid(), ['2 000 FCFA', '2 000 FCFA', '500 FCFA']);
    await app.screenshot(`${ARTIFACTS}workspace-list-wide.png`);
  });

  it('deletes two selected records, one of them hidden by a filter, and journals it', async () => {
    await start({ records: THREE_PATIENTS });
    await browser.waitUntil(async () => (await rowCount()) === 3);
    const boxes = await browser.$$(`[data-testid="liste-${M}"] tbody input[type="checkbox"]`);
    const rows = await browser.$$(`[data-testid="liste-${M}"] tbody tr`);
    const chosen = [];
    for (let i = 0; i < rows.length; i += 1) {
      const row = await rows[i].getText();
      if (/Bienvenu Itoua|Grâce Mabiala/.test(row)) {
        await boxes[i].click();
        chosen.push(row);
      }
    }
    assert.equal(chosen.length, 2);
    await (await byTestId(`filtre-${M}`)).selectByVisibleText('Référé hôpital');
    await browser.waitUntil(async () => (await rowCount()) === 1);
    await clickText('button', 'Supprimer (2)');
    await click('confirmer-suppression');
    await messageIs('2 élément(s) supprimé(s) définitivement.');
    await (await byTestId(`filtre-${M}`)).selectByVisibleText('Tous');
    await browser.waitUntil(async () => (await rowCount()) === 1);
    assert.match(await text(`liste-${M}`), /Awa Loemba-Ngoma/);
    assert.deepEqual((await steps.readStore(SOINS)).map((r) => r.id), ['essai-1']);
    const deletion = (await checkedJournal()).at(-1);
    assert.deepEqual([deletion.action, deletion.details, deletion.utilisateur], ['SUPPRESSION_GROUPEE', 'nb=2', USER]);
  });
});

describe('a long list', () => {
  it('renders more rows as the reader scrolls until every record is reachable', async () => {
    const lot = Array.from({ length: 150 }, (_, i) =>
      consultation(10 + i, { id: `lot-${i}`, code_soin: `LOT-${i}`, patient_nom: `Patient ${i}`, montant_verse: 100 }),
    );
    await start({ records: [consultation(1, { patient_nom: 'Awa Loemba' }), ...lot] });
    await browser.waitUntil(async () => (await text(`module-${M}`)).includes('151 éléments'));
    assert.ok((await rowCount()) < 151);
    await browser.waitUntil(
      async () => {
        await browser.execute(() => window.scrollTo(0, document.documentElement.scrollHeight));
        return (await rowCount()) === 151;
      },
      { timeout: 15000, interval: 300, timeoutMsg: 'the last rows never appeared' },
    );
    const ids = await browser.execute((id) => document.querySelectorAll(`[data-testid="liste-${id}"] tbody tr input`).length, M);
    assert.equal(ids, 151);
    await browser.execute(() => window.scrollTo(0, 0));

    await typeInto(`recherche-${M}`, 'LOT-');
    await browser.waitUntil(async () => (await text(`module-${M}`)).includes('150 éléments'));
    await (await browser.$('input[aria-label="Tout sélectionner"]')).click();
    await clickText('button', 'Supprimer (150)');
    await click('confirmer-suppression');
    await messageIs('150 élément(s) supprimé(s) définitivement.');
    await typeInto(`recherche-${M}`, '');
    await browser.waitUntil(async () => (await rowCount()) === 1);
  });
});

describe('consultations on a phone-sized window', () => {
  it('shows compact columns, a totals row and the row action sheet', async () => {
    await start({ records: [consultation(1, { patient_nom: 'Awa Loemba' })], size: PHONE });
    await phoneListShown();
    const headings = await browser.execute((id) =>
      [...document.querySelectorAll(`[data-testid="liste-${id}"] thead th`)].map((th) => th.textContent.trim()),
    M);
    assert.deepEqual(headings.filter(Boolean), ['Réf.', 'Montant', 'Statut']);
    const totals = await browser.execute(
      (id) => [...document.querySelectorAll(`[data-testid="ligne-totaux-${id}"] td`)].map((td) => td.textContent),
      M,
    );
    assert.deepEqual(totals, ['', 'Total (1)', '2 000 FCFA', '', '']);
    await app.screenshot(`${ARTIFACTS}workspace-list-phone.png`);
    await click(`btn-actions-ligne-${M}`);
    const sheet = await byTestId(`menu-actions-ligne-${M}`);
    await sheet.waitForDisplayed();
    assert.match(await sheet.getText(), /Ouvrir la fiche détaillée/);
    await click('btn-fermer-actions-ligne');
    await sheet.waitForExist({ reverse: true });
  });

  it('lays the form out in half and full columns', async () => {
    await start({ size: PHONE });
    await click(`ajouter-${M}`);
    const widths = await browser.execute(() => {
      const of = (cle) => document.querySelector(`[data-testid="champ-${cle}"]`).closest('.kuvela-ws-form-cell').getBoundingClientRect().width;
      return { code: of('code_soin'), patient: of('patient_nom') };
    });
    assert.ok(widths.patient > widths.code * 1.8, JSON.stringify(widths));
    // The shell hides the bar once the workspace has told it the form is shown.
    const bar = await byTestId('barre-navigation-bas');
    await browser.waitUntil(async () => !(await bar.isDisplayed()), {
      timeout: 5000,
      timeoutMsg: 'the bottom bar stays over the phone form',
    });
    await steps.settle();
    await app.screenshot(`${ARTIFACTS}workspace-form-phone.png`);
    await click('btn-fermer-vue-module');
  });
});
