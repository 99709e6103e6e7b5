// The module workspace in the real desktop window: a nurse's day on the
// consultations module, on a wide window and on a phone-sized one.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { startApp } from './lib/app.mjs';
import { ui } from './lib/ui.mjs';

const ARTIFACTS = new URL('./artifacts/', import.meta.url).pathname;
const M = 'module1';

let app;
let browser;

const steps = ui(() => browser);
const { tid: byTestId, text, value, click, typeInto, clickText } = steps;

async function messageIs(expected) {
  await steps.waitText('message-info-module', expected, 5000);
}

/** Number of rows of the displayed list. */
const rowCount = () => steps.rowCount(M);

async function fillConsultation({ patient, age = '29', tarif = '3500', paye = '2000', statut }) {
  await click(`ajouter-${M}`);
  await typeInto('champ-patient_nom', patient);
  await typeInto('champ-age_patient', age);
  await typeInto('champ-soignant_nom', 'IDE Kala');
  await typeInto('champ-montant_attendu', tarif);
  await typeInto('champ-montant_verse', paye);
  if (statut) await (await byTestId('champ-statut')).selectByVisibleText(statut);
}

/** Every journal entry, read from the page's own database. */
const journalEntries = () => steps.readStore('journal');

before(async () => {
  app = await startApp({ width: 1280, height: 900 });
  browser = app.browser;
  await typeInto('champ-identifiant', 'infirmier.chef');
  await typeInto('champ-pin', '482916');
  await click('bouton-creer-proprietaire');
  await click(`nav-${M}`);
  await (await byTestId(`module-${M}`)).waitForDisplayed();
});

after(async () => {
  await app?.stop();
});

describe('consultations on a wide window', () => {
  it('creates a consultation while the balance follows the amounts', async () => {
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
  });

  it('modifies it into version 2', async () => {
    await click(`modifier-ligne-${M}`);
    await typeInto('champ-patient_nom', 'Awa Loemba-Ngoma');
    await browser.keys('Enter');
    await messageIs('Modifications enregistrées.');
    await clickText(`[data-testid="liste-${M}"] button`, 'Ouvrir');
    assert.match(await text(`fiche-${M}`), /Version 2/);
    assert.match(await text(`fiche-${M}`), /Awa Loemba-Ngoma/);
    await click('btn-fermer-vue-module');
  });

  it('refuses a negative age and stores nothing', async () => {
    await fillConsultation({ patient: 'Bienvenu Itoua', age: '-3' });
    await click('bouton-enregistrer');
    const form = await browser.$('form.kuvela-ws-form');
    await browser.waitUntil(async () => (await form.getText()).includes('Le champ « Âge (ans) » ne peut pas être négatif.'));
    assert.equal(await value('champ-patient_nom'), 'Bienvenu Itoua');
    await typeInto('champ-age_patient', '41');
    await (await byTestId('champ-statut')).selectByVisibleText('Référé hôpital');
    await click('bouton-enregistrer');
    await messageIs('Enregistrement créé avec succès.');
    assert.equal(await rowCount(), 2);
  });

  it('keeps a half-filled new record after abandoning it', async () => {
    await fillConsultation({ patient: 'Grâce Mabiala', paye: '500', statut: 'Observation jour' });
    const reference = await value('champ-code_soin');
    await click('btn-retour-vue-module');
    await click('btn-abandonner-saisie');
    await (await byTestId(`liste-${M}`)).waitForDisplayed();
    await click(`ajouter-${M}`);
    assert.equal(await value('champ-code_soin'), reference);
    assert.equal(await value('champ-patient_nom'), 'Grâce Mabiala');
    assert.equal(await value('champ-montant_verse'), '500');
    assert.equal(await value('champ-statut'), 'Observation jour');
    await click('bouton-enregistrer');
    await messageIs('Enregistrement créé avec succès.');
  });

  it('searches without accents, filters and sorts', async () => {
    await typeInto(`recherche-${M}`, 'REFERE');
    await browser.waitUntil(async () => (await rowCount()) === 1);
    assert.match(await text(`liste-${M}`), /Bienvenu Itoua/);
    await typeInto(`recherche-${M}`, '');
    await (await byTestId(`filtre-${M}`)).selectByVisibleText('Observation jour');
    await browser.waitUntil(async () => (await rowCount()) === 1);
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

  it('deletes two selected records, one of them hidden by a filter', async () => {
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
  });

  it('leaves CREATION, MODIFICATION and SUPPRESSION_GROUPEE in an intact journal', async () => {
    const entries = (await journalEntries()).sort((a, b) => (a.horodatage < b.horodatage ? -1 : 1));
    const actions = entries.map((e) => e.action);
    for (const action of ['CREATION', 'MODIFICATION', 'SUPPRESSION_GROUPEE']) assert.ok(actions.includes(action), action);
    let previous = '0'.repeat(64);
    for (const e of entries) {
      assert.equal(e.hash_precedent, previous);
      const chained = `${e.hash_precedent}|${e.horodatage}|${e.utilisateur}|${e.action}|${e.cible}|${e.details}`;
      assert.equal(createHash('sha256').update(chained, 'utf8').digest('hex'), e.hash_courant);
      previous = e.hash_courant;
    }
    const deletion = entries.find((e) => e.action === 'SUPPRESSION_GROUPEE');
    assert.equal(deletion.details, 'nb=2');
    assert.equal(deletion.utilisateur, 'infirmier.chef');
  });
});

describe('a long list', () => {
  it('renders more rows as the reader scrolls until every record is reachable', async () => {
    await browser.executeAsync((done) => {
      const request = indexedDB.open('kuvela_com_kuvela_centre_soins');
      request.onsuccess = () => {
        const tx = request.result.transaction('consultations_soins', 'readwrite');
        for (let i = 0; i < 150; i++) {
          const instant = new Date(Date.UTC(2025, 0, 1) + i * 60000).toISOString();
          tx.objectStore('consultations_soins').put({
            id: `lot-${i}`, code_soin: `LOT-${i}`, date_soin: '01/01/2025', patient_nom: `Patient ${i}`,
            statut: 'Traité', montant_verse: 100, cree_le: instant, modifie_le: instant, version_enregistrement: 1,
          });
        }
        tx.oncomplete = () => setTimeout(() => done(true), 0);
      };
    });
    await click('nav-accueil');
    await click(`nav-${M}`);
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
  before(async () => {
    await browser.setWindowSize(400, 800);
    await (await browser.$('.kuvela-ws-phone-table')).waitForExist();
  });

  it('shows compact columns, a totals row and the row action sheet', async () => {
    const headings = await browser.execute((id) =>
      [...document.querySelectorAll(`[data-testid="liste-${id}"] thead th`)].map((th) => th.textContent.trim()),
    M);
    assert.deepEqual(headings.filter(Boolean), ['Réf.', 'Montant ▼', 'Statut']);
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
    await click(`ajouter-${M}`);
    const widths = await browser.execute(() => {
      const of = (cle) => document.querySelector(`[data-testid="champ-${cle}"]`).closest('.kuvela-ws-form-cell').getBoundingClientRect().width;
      return { code: of('code_soin'), patient: of('patient_nom') };
    });
    assert.ok(widths.patient > widths.code * 1.8, JSON.stringify(widths));
    assert.equal(await (await byTestId('barre-navigation-bas')).isDisplayed(), false);
    await browser.execute(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await app.screenshot(`${ARTIFACTS}workspace-form-phone.png`);
    await click('btn-fermer-vue-module');
  });
});
