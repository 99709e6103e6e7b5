// Practice mode, evaluations, certificates, the diploma, help and about in the real desktop
// window: practice records stay apart, and the titles come out as real PDF files. Each test
// starts from an empty profile of the learner, holding at most one practice record.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { startApp } from './lib/app.mjs';
import { freshProfile, storeRecords, WIDE } from './lib/profile.mjs';
import { ui } from './lib/ui.mjs';

const ARTIFACTS = new URL('./artifacts/', import.meta.url).pathname;
const LEARNER = 'Awa Loemba';
const MODULE_IDS = ['module1', 'module2', 'module3', 'module4', 'module5'];
// The right option of each question, in question order.
const RIGHT = [0, 1, 1, 0, 1];

let app;
let browser;

const { tid: byTestId, text, shown, click, typeInto, waitText: waitForText, rowCount, readStore } = ui(() => browser);

async function journalLength() {
  return (await readStore('journal')).length;
}

async function dashboardFigures() {
  await click('nav-accueil');
  await browser.waitUntil(async () => (await text('kpi-total-fiches')) !== '…', { timeout: 10000 });
  return { total: await text('kpi-total-fiches'), consultations: await text('compte-module1') };
}

/** Saves the open viewer's PDF and returns the saved file's path. */
async function saveFromViewer() {
  await click('apercu-telecharger-pdf');
  await waitForText('doc-statut', 'Fichier enregistré dans : ', 30000);
  const file = (await text('doc-statut')).replace('Fichier enregistré dans : ', '').trim();
  assert.ok(existsSync(file), `saved file ${file} exists`);
  return file;
}

function pdfText(file) {
  return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
}

function renderPdf(file, name) {
  execFileSync('pdftoppm', ['-png', '-r', '80', '-singlefile', file, `${ARTIFACTS}${name}`]);
}

async function passQuiz(moduleId, rightCount = 5) {
  await click(`evaluer-${moduleId}`);
  await (await byTestId('quiz-formation')).waitForDisplayed();
  for (const [i, k] of RIGHT.entries()) await click(`reponse-q${i + 1}-${i < rightCount ? k : (k + 1) % 3}`);
  await click('soumettre-quiz-formation');
  // Looked up inside the page: a handle taken while the quiz closes goes stale.
  await browser.waitUntil(() => browser.execute(() => !document.querySelector('[data-testid="quiz-formation"]')));
}

/** A practice consultation as training mode stores it. */
const PRACTICE_RECORD = {
  id: 'entrainement-1',
  op_uuid: 'op-entrainement-1',
  code_soin: 'CON-2611-0001',
  date_soin: '02/11/2026',
  patient_nom: 'Patient fictif',
  age_patient: 30,
  motif_acte: 'Consultation paludisme',
  soignant_nom: 'IDE Stagiaire',
  montant_attendu: 3000,
  montant_verse: 3000,
  reste_a_payer: 0,
  statut: 'Traité',
  est_formation: true,
  cree_le: '2026-11-02T08:00:00.000Z',
  modifie_le: '2026-11-02T08:00:00.000Z',
  version_enregistrement: 1,
};

/** An empty profile of the learner, with one practice consultation when asked; ends on the dashboard. */
async function start({ practice = false } = {}) {
  await freshProfile(browser, { identifiant: 'awa.loemba', pin: '482916', signataire: LEARNER });
  if (practice) await storeRecords(browser, 'consultations_soins', [PRACTICE_RECORD]);
}

before(async () => {
  app = await startApp(WIDE);
  browser = app.browser;
});

after(async () => {
  await app?.stop();
});

describe('practice mode', () => {
  it('keeps a practice consultation apart from the real records, the journal and the dashboard', async () => {
    await start();
    const before = await dashboardFigures();
    const entries = await journalLength();

    await click('nav-formation');
    await (await byTestId('ecran-formation')).waitForDisplayed();
    await click('entrainer-module1');
    await (await byTestId('module-module1')).waitForDisplayed();
    assert.match(await (await browser.$('.kuvela-banner-formation')).getText(), /Mode formation — Données fictives isolées/);

    await click('ajouter-module1');
    await typeInto('champ-patient_nom', 'Patient fictif');
    await typeInto('champ-age_patient', '30');
    await typeInto('champ-soignant_nom', 'IDE Stagiaire');
    await typeInto('champ-montant_attendu', '3000');
    await typeInto('champ-montant_verse', '3000');
    await click('bouton-enregistrer');
    await waitForText('message-info-module', 'Enregistrement créé avec succès.');
    assert.equal(await rowCount('module1'), 1);
    assert.equal(await journalLength(), entries);
    await app.screenshot(`${ARTIFACTS}training-practice-banner-wide.png`);
    await browser.setWindowSize(400, 860);
    await app.screenshot(`${ARTIFACTS}training-practice-banner-400.png`);
    await browser.setWindowSize(1280, 900);

    await click('btn-quitter-mode-formation');
    await browser.waitUntil(async () => !(await browser.$('.kuvela-banner-formation').isExisting()), { timeout: 5000 });
    await browser.waitUntil(async () => (await rowCount('module1')) === 0, { timeout: 5000, timeoutMsg: 'practice record shown in normal mode' });
    assert.deepEqual(await dashboardFigures(), before);
  });

  it('switches on from a new record form and shows the practice records again', async () => {
    await start({ practice: true });
    await click('nav-module1');
    await (await byTestId('module-module1')).waitForDisplayed();
    await click('ajouter-module1');
    await (await byTestId('bouton-enregistrer')).waitForDisplayed();
    await click('btn-entrainer-formulaire');
    await (await browser.$('.kuvela-banner-formation')).waitForDisplayed();
    await browser.waitUntil(async () => (await rowCount('module1')) === 1, { timeout: 5000, timeoutMsg: 'practice list not shown' });
    await click('btn-quitter-mode-formation');
    await browser.waitUntil(async () => (await rowCount('module1')) === 0, { timeout: 5000 });
  });
});

describe('evaluations and titles', () => {
  it('marks a failed attempt, then passes and saves the certificate as a PDF', async () => {
    await start({ practice: true });
    await click('nav-formation');
    await (await byTestId('ecran-formation')).waitForDisplayed();
    // The practice figures are read after the screen shows.
    await waitForText('carte-formation-module1', "Fiches d'entraînement créées : 1");
    await app.screenshot(`${ARTIFACTS}training-screen-wide.png`);

    await passQuiz('module1', 3);
    await waitForText('message-formation', 'Note obtenue : 12/20 (3/5).');
    assert.equal(await text('etat-formation-module1'), 'À reprendre');

    await click('evaluer-module1');
    await (await byTestId('quiz-formation')).waitForDisplayed();
    await app.screenshot(`${ARTIFACTS}training-quiz-wide.png`);
    await click('annuler-quiz-formation');
    await passQuiz('module1');
    await waitForText('message-formation', 'Évaluation réussie');
    assert.match(await text('message-formation'), /20\/20 \(5\/5 bonnes réponses\)/);
    const moduleName = await (await browser.$('[data-testid="carte-formation-module1"] h3')).getText();

    await click('certificat-module1');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    await browser.waitUntil(
      () => browser.execute(() => [...document.querySelectorAll('[data-testid="doc-feuille"] img')].filter((i) => i.complete && i.naturalWidth > 0).length),
      { timeout: 5000, timeoutMsg: 'the publisher images never showed on the sheet' },
    );
    assert.equal(await browser.execute(() => document.querySelectorAll('[data-testid="doc-feuille"] img').length), 3);
    await app.screenshot(`${ARTIFACTS}training-certificate-viewer.png`);
    const file = await saveFromViewer();
    const reference = file.match(/Certificat-KUVELA-(CERT-CSC-MODULE1-\d{4})\.pdf$/)?.[1];
    assert.ok(reference, `certificate file name ${file}`);
    const content = pdfText(file);
    for (const expected of [LEARNER, 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE', moduleName, '20/20', reference]) {
      assert.ok(content.includes(expected), `certificate holds "${expected}"`);
    }
    renderPdf(file, 'training-certificate');
    await click('fermer-apercu');
  });

  it('saves the subject of an evaluation', async () => {
    await start();
    await click('nav-formation');
    await (await byTestId('ecran-formation')).waitForDisplayed();
    await click('sujet-pdf-module2');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    const file = await saveFromViewer();
    assert.match(file, /sujet-module2-csc\.pdf$/);
    assert.match(pdfText(file), /Question 5\/5/);
    await click('fermer-apercu');
  });

  it('offers the diploma once the five modules are passed', async () => {
    await start();
    await click('nav-formation');
    await (await byTestId('ecran-formation')).waitForDisplayed();
    for (const id of MODULE_IDS) {
      assert.equal(await shown('ouvrir-diplome-officiel'), false, `the diploma is offered before ${id} is passed`);
      await passQuiz(id);
      await waitForText('message-formation', 'Évaluation réussie');
    }
    await waitForText('progression-formation', '5 module(s) réussi(s) sur 5');
    await click('ouvrir-diplome-officiel');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    const file = await saveFromViewer();
    assert.match(file, /Diplome-KUVELA-DIPL-CSC-\d{4}\.pdf$/);
    const content = pdfText(file);
    assert.ok(content.includes('DIPLÔME OFFICIEL KUVELA DE FIN DE FORMATION'));
    assert.ok(content.includes(LEARNER));
    renderPdf(file, 'training-diploma');
    await click('fermer-apercu');
    await app.screenshot(`${ARTIFACTS}training-screen-passed.png`);
    await browser.setWindowSize(400, 860);
    await app.screenshot(`${ARTIFACTS}training-screen-400.png`);
    await browser.setWindowSize(1280, 900);
  });
});

describe('help and about', () => {
  it('prints the guide from the help screen', async () => {
    await start();
    await click('nav-aide');
    await (await byTestId('ecran-aide')).waitForDisplayed();
    await app.screenshot(`${ARTIFACTS}help-wide.png`);
    await click('sujet-aide-module3');
    await (await byTestId('aide-module-module3')).waitForDisplayed();
    await app.screenshot(`${ARTIFACTS}help-module-wide.png`);
    await browser.setWindowSize(400, 860);
    await app.screenshot(`${ARTIFACTS}help-400.png`);
    await browser.setWindowSize(1280, 900);
    await click('btn-pdf-aide');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    const file = await saveFromViewer();
    assert.match(file, /Guide-Aide-csc\.pdf$/);
    assert.match(pdfText(file), /GUIDE D'UTILISATION HORS LIGNE/i);
    renderPdf(file, 'help-guide');
    await click('fermer-apercu');
  });

  it('shows the version and the publisher', async () => {
    await start();
    await click('nav-apropos');
    await (await byTestId('ecran-apropos')).waitForDisplayed();
    assert.equal(await text('apropos-version'), 'Version publique 2.1.0');
    await app.screenshot(`${ARTIFACTS}about-wide.png`);
    await browser.setWindowSize(400, 860);
    await app.screenshot(`${ARTIFACTS}about-400.png`);
    await browser.setWindowSize(1280, 900);
  });

  it('draws the three screens in the dark theme', async () => {
    await start();
    await click('bouton-theme');
    for (const [place, screenId] of [['nav-formation', 'ecran-formation'], ['nav-aide', 'ecran-aide'], ['nav-apropos', 'ecran-apropos']]) {
      await click(place);
      await (await byTestId(screenId)).waitForDisplayed();
      await app.screenshot(`${ARTIFACTS}${screenId}-dark.png`);
    }
    await click('bouton-theme');
  });
});
