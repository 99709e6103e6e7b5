// Documents in the real desktop window: PDFs written through the host and
// read back with poppler and qpdf, the print page, the A4 viewer, CSV export
// and import, and the audit journal screen. Each test starts from an empty
// profile with the samples and only what else it names.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startApp } from './lib/app.mjs';
import { freshProfile, storeRecords, WIDE } from './lib/profile.mjs';
import { ui } from './lib/ui.mjs';

const ARTIFACTS = new URL('./artifacts/', import.meta.url).pathname;
const HOSTILE = '<img src=x onerror=window.__pwned=1></td><script>window.__pwned=2</script>';
const LONG_NOTE = Array.from({ length: 30 }, (_, i) => `mot${String(i).padStart(2, '0')}abc`).join(' ').padEnd(300, '.');
const USER = 'infirmier.chef';
const SOINS = 'consultations_soins';

let app;
let browser;
let printFolder;

const steps = ui(() => browser);
const { tid: byTestId, text, click, typeInto, waitText } = steps;

/** The consultation whose text holds markup and a 300-character note, as the page stores it. */
function hostileConsultation() {
  const instant = new Date().toISOString();
  return {
    id: 'consultation-piegee',
    op_uuid: 'op-consultation-piegee',
    code_soin: 'CON-2611-0001',
    date_soin: '02/11/2026',
    patient_nom: HOSTILE,
    age_patient: 30,
    motif_acte: 'Consultation paludisme',
    soignant_nom: 'IDE Kala',
    montant_attendu: 3500,
    montant_verse: 2000,
    reste_a_payer: 1500,
    statut: 'Traité',
    observations: LONG_NOTE,
    est_formation: false,
    cree_le: instant,
    modifie_le: instant,
    version_enregistrement: 1,
  };
}

/**
 * An empty profile with the samples; when asked, a drawn logo imported in the settings,
 * the hostile consultation, and the window at `size`. Ends on the dashboard.
 */
async function start({ logo = false, hostile = false, size = WIDE } = {}) {
  await freshProfile(browser, { identifiant: USER, pin: '482916', samples: true });
  if (logo) await importLogo();
  if (hostile) await storeRecords(browser, SOINS, [hostileConsultation()]);
  if (size !== WIDE) await browser.setWindowSize(size.width, size.height);
}

function pdfInfo(file) {
  const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  const size = info.match(/Page size:\s+([\d.]+) x ([\d.]+)/);
  return { pages: Number(info.match(/Pages:\s+(\d+)/)[1]), width: Math.round(Number(size[1])), height: Math.round(Number(size[2])) };
}

function pdfText(file) {
  execFileSync('qpdf', ['--check', file], { encoding: 'utf8' });
  return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
}

async function render(file, name) {
  await mkdir(ARTIFACTS, { recursive: true });
  execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', file, path.join(ARTIFACTS, name)]);
}

/** Saves the open viewer's document and answers the written file's path. */
async function saveFromViewer() {
  await click('apercu-telecharger-pdf');
  const status = await waitText('doc-statut', /Fichier enregistré dans : .*\.pdf/, 60000);
  return status.match(/Fichier enregistré dans : (.*\.pdf)/)[1];
}

/** Prints the open viewer's document through the host into the print folder and answers the file's path. */
async function printFromViewer() {
  for (const name of await readdir(printFolder)) await rm(path.join(printFolder, name), { force: true });
  await click('apercu-imprimer');
  let printed = [];
  await browser.waitUntil(async () => {
    printed = (await readdir(printFolder)).filter((name) => name.endsWith('.pdf'));
    return printed.length === 1 && (await browser.execute(() => document.querySelectorAll('[data-impression-fichier]').length)) === 0;
  }, { timeout: 30000 });
  return path.join(printFolder, printed[0]);
}

async function closeViewer() {
  await browser.keys('Escape');
  await (await byTestId('visualiseur-a4-interne')).waitForExist({ reverse: true });
}

async function openModule(id) {
  await click(`nav-${id}`);
  await (await byTestId(`liste-${id}`)).waitForDisplayed({ timeout: 10000 });
}

async function openSheetOf(moduleId, label) {
  for (const row of await browser.$$(`[data-testid="liste-${moduleId}"] tbody tr`)) {
    if ((await row.getText()).includes(label)) {
      for (const button of await row.$$('button')) if ((await button.getText()) === 'Ouvrir') return button.click();
    }
  }
  throw new Error(`no row shows ${label}`);
}

/** Appends `count` entries sealed here, with Node's SHA-256, after the journal's last one. */
async function appendJournalEntries(count) {
  const entries = (await steps.readStore('journal')).sort((a, b) => (a.horodatage < b.horodatage ? -1 : 1));
  let previous = entries.at(-1);
  const added = [];
  for (let i = 0; i < count; i += 1) {
    const fields = {
      hash_precedent: previous.hash_courant,
      horodatage: new Date(Date.parse(previous.horodatage) + 1).toISOString(),
      utilisateur: USER,
      action: 'CREATION',
      cible: `${SOINS}:essai-${i}`,
      details: `code_soin=IMP-${i}`,
    };
    const chained = `${fields.hash_precedent}|${fields.horodatage}|${fields.utilisateur}|${fields.action}|${fields.cible}|${fields.details}`;
    previous = { id: `entree-${i}`, ...fields, hash_courant: createHash('sha256').update(chained, 'utf8').digest('hex') };
    added.push(previous);
  }
  await storeRecords(browser, 'journal', added);
  return entries.length + count;
}

before(async () => {
  printFolder = await mkdtemp(path.join(tmpdir(), 'kuvela-impressions-'));
  app = await startApp({ ...WIDE, args: ['--dossier-impression', printFolder] });
  browser = app.browser;
});

/** The viewer's sheet holds the profile logo, decoded, so a screenshot shows it. */
async function assertSheetLogo() {
  const logo = await browser.executeAsync((done) => {
    const image = document.querySelector('.kuvela-doc-logo img');
    if (!image) return done(null);
    image.decode().then(
      () => done({ width: image.naturalWidth }),
      () => done({ width: 0 }),
    );
  });
  assert.ok(logo?.width > 0, 'the sheet shows no logo');
}

/** Imports a drawn logo in the settings, so the sheets show an image. */
async function importLogo() {
  await click('bouton-parametres');
  await (await byTestId('ecran-parametres')).waitForDisplayed();
  await steps.chooseDrawnImage('input-importer-logo', { width: 220, height: 100, name: 'logo.png' });
  await waitText('message-parametres', /Visuel importé et activé/);
  await click('nav-accueil');
}

after(async () => {
  await app?.stop();
  if (printFolder) await rm(printFolder, { recursive: true, force: true });
});

describe('documents in the desktop window', () => {
  it('saves the synthesis report in portrait with its totals', async () => {
    await start();
    await click('btn-pdf-synthese-accueil');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    const file = await saveFromViewer();
    assert.deepEqual(pdfInfo(file), { pages: 1, width: 595, height: 842 });
    const content = pdfText(file);
    assert.match(content, /RAPPORT DE SYNTHÈSE — MON ENTREPRISE/);
    assert.match(content, /TOTAL GÉNÉRAL\s+10/);
    assert.match(content, /A4 Portrait · Page 1 sur 1/);
    await render(file, 'doc-synthese');
    await closeViewer();
  });

  it('records a consultation whose text holds markup and a long note', async () => {
    await start();
    await openModule('module1');
    await click('ajouter-module1');
    await typeInto('champ-patient_nom', HOSTILE);
    await typeInto('champ-age_patient', '30');
    await typeInto('champ-soignant_nom', 'IDE Kala');
    await typeInto('champ-montant_attendu', '3500');
    await typeInto('champ-montant_verse', '2000');
    await typeInto('champ-observations', LONG_NOTE);
    await click('bouton-enregistrer');
    await waitText('message-info-module', /Enregistrement créé/);
    const created = (await steps.readStore(SOINS)).filter((r) => r.est_exemple !== true);
    assert.deepEqual(created.map((r) => [r.patient_nom, r.observations]), [[HOSTILE, LONG_NOTE]]);
    assert.equal(await browser.execute(() => window.__pwned), null);
  });

  it('previews the list: zoom limits, orientation stored for lists, both PDFs', async () => {
    await start({ logo: true, hostile: true });
    await openModule('module1');
    await click('apercu-module1');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    assert.equal(await (await byTestId('visualiseur-a4-interne')).getAttribute('data-pdf-source'), 'a4-proportionnel');
    assert.equal(await browser.execute(() => window.__pwned), null);
    assert.match(await text('doc-tableau'), /<img src=x onerror=/);
    // Three body rows: the totals row keeps its own fill after an odd row count.
    const totalsFill = await browser.execute(() => getComputedStyle(document.querySelector('[data-testid="doc-ligne-totaux"] td')).backgroundColor);
    assert.equal(totalsFill, 'rgb(238, 242, 255)');
    // Dates and statuses stay on one line, as in the PDF.
    const brokenWords = await browser.execute(() =>
      [...document.querySelectorAll('[data-testid="doc-tableau"] tbody td')]
        .filter((cell) => /^(\d{2}\/\d{2}\/\d{4}|Traité)$/.test(cell.textContent.trim()))
        .filter((cell) => {
          const range = document.createRange();
          range.selectNodeContents(cell);
          return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1;
        })
        .map((cell) => cell.textContent),
    );
    assert.deepEqual(brokenWords, []);
    await assertSheetLogo();
    await app.screenshot(`${ARTIFACTS}doc-viewer-landscape.png`);
    for (let i = 0; i < 10; i++) await click('doc-zoom-moins');
    assert.equal(await text('doc-zoom-pct'), '20 %');
    for (let i = 0; i < 20; i++) await click('doc-zoom-plus');
    assert.equal(await text('doc-zoom-pct'), '200 %');
    await click('doc-zoom-fit');

    const landscape = await saveFromViewer();
    assert.deepEqual(pdfInfo(landscape), { pages: 1, width: 842, height: 595 });
    const landscapeText = pdfText(landscape);
    assert.match(landscapeText, /ÉTAT — CONSULTATIONS CURATIVES & SOINS/);
    // The two samples are printed with their mark and left out of the totals.
    assert.match(landscapeText, /TOTAL \(1\)\s+2 000 FCFA\s+3 500 FCFA/);
    assert.equal(landscapeText.match(/\(EXEMPLE\)/g)?.length, 2);
    assert.match(landscapeText, /Tarif soin/);
    assert.match(landscapeText, /<img src=x onerror=/);
    await render(landscape, 'doc-liste-paysage');

    // Printed through the host's own print, the landscape list lands on landscape paper.
    const printedList = await printFromViewer();
    assert.deepEqual(pdfInfo(printedList), { pages: 1, width: 842, height: 595 });
    assert.match(pdfText(printedList), /TOTAL \(1\)/);
    await render(printedList, 'doc-liste-imprimee');

    await click('orientation-apercu-portrait');
    await waitText('doc-page-ind', /Page 1 sur 1/);
    const stored = await browser.execute(() => JSON.parse(localStorage.getItem('kuvela-doc-orientation-v1')));
    assert.equal(stored.liste, 'portrait');
    await app.screenshot(`${ARTIFACTS}doc-viewer-portrait.png`);
    const portrait = await saveFromViewer();
    assert.deepEqual(pdfInfo(portrait), { pages: 1, width: 595, height: 842 });
    assert.match(pdfText(portrait), /A4 Portrait · Page 1 sur 1/);
    await render(portrait, 'doc-liste-portrait');
    await closeViewer();
  });

  it('keeps a 300-character note whole on the record sheet, and prints the sheet as text', async () => {
    await start({ hostile: true });
    for (const name of await readdir(printFolder)) await rm(path.join(printFolder, name), { force: true });
    await openModule('module1');
    await openSheetOf('module1', 'onerror');
    await click('pdf-module1');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    const file = await saveFromViewer();
    const content = pdfText(file).replace(/\s+/g, ' ');
    for (const word of LONG_NOTE.split(' ')) assert.ok(content.includes(word.replace(/\.+$/, '')), `missing ${word}`);
    assert.doesNotMatch(pdfText(file), /Arrêté le présent document/);
    await render(file, 'doc-fiche-consultation');
    await closeViewer();

    // The sheet goes through the web view's own print, here into a PDF file: the record is printed as text.
    await click('imprimer-module1');
    await waitText('message-info-module', /Aperçu d'impression A4 envoyé vers l'imprimante\. \(Portrait \(A4 vertical\)\)/, 30000);
    const printed = (await readdir(printFolder)).filter((name) => name.endsWith('.pdf'));
    assert.deepEqual(printed, ['Consultation infirmi_re.pdf']);
    const printedFile = path.join(printFolder, printed[0]);
    const size = pdfInfo(printedFile);
    assert.deepEqual([size.width, size.height], [595, 842]);
    const printedText = pdfText(printedFile);
    const squeezed = printedText.replace(/\s+/g, '');
    assert.match(printedText, /CONSULTATION INFIRMIÈRE/i);
    assert.ok(squeezed.includes(HOSTILE.replace(/\s+/g, '')), 'the hostile value is not printed as text');
    for (const word of LONG_NOTE.split(' ')) assert.ok(squeezed.includes(word.replace(/\.+$/, '')), `missing ${word} on paper`);
    await render(printedFile, 'doc-fiche-imprimee');
    assert.equal(await browser.execute(() => document.querySelectorAll('[data-impression-fichier]').length), 0);
    assert.equal(await browser.execute(() => window.__pwned), null);
    await click('btn-fermer-vue-module');
  });

  it('states the cash movement of 22000 in words on its sheet', async () => {
    await start();
    await openModule('module5');
    await openSheetOf('module5', 'CAI-CSC-02');
    await click('pdf-module5');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    assert.match(await text('doc-somme-lettres'), /Vingt-deux mille francs CFA/);
    const file = await saveFromViewer();
    assert.match(pdfText(file).replace(/\s+/g, ' '), /Arrêté le présent document à la somme de : Vingt-deux mille francs CFA\./);
    await render(file, 'doc-fiche-caisse');
    await closeViewer();
    await click('btn-fermer-vue-module');
  });

  it('saves the blank paper form in landscape', async () => {
    await start();
    await openModule('module5');
    await click('fiche-vierge-module5');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    const file = await saveFromViewer();
    assert.equal(path.basename(file).startsWith('fiche-vierge-module5-landscape-'), true);
    assert.deepEqual(pdfInfo(file), { pages: 1, width: 842, height: 595 });
    assert.match(pdfText(file), /Repère.*Reporté\s+Réf\. app/s);
    await render(file, 'doc-fiche-vierge');
    await closeViewer();
  });

  it('exports the list as CSV and imports it back as new records', async () => {
    await start({ hostile: true });
    await openModule('module1');
    await click('csv-export-module1');
    const message = await waitText('message-info-module', /3 ligne\(s\) CSV exportée\(s\)/);
    const file = message.match(/Fichier enregistré dans : (.*\.csv)/)[1];
    const csv = await readFile(file, 'utf8');
    assert.equal(csv.charCodeAt(0), 0xfeff);
    assert.match(csv, /^\uFEFFN° ticket soin;Date visite;Nom du patient/);

    // Many rows, so the journal grows past 80 entries.
    const lines = csv.split('\r\n');
    const rows = Array.from({ length: 90 }, (_, i) => lines[1].replace(/CON-\d{4}-\d{4}|CSC-SOI-\d+/, `IMP-${i}`));
    const bulk = path.join(app.home, 'import.csv');
    await writeFile(bulk, [lines[0], ...rows].join('\r\n'));
    await (await byTestId('csv-fichier-module1')).addValue(bulk);
    await waitText('message-info-module', /90 ligne\(s\) importée\(s\) depuis le fichier CSV\./, 60000);
    const stored = (await steps.readStore(SOINS)).map((r) => r.code_soin);
    assert.equal(stored.length, 93);
    assert.equal(stored.filter((code) => /^IMP-\d+$/.test(code)).length, 90);
  });

  it('shows 80 journal entries, checks the whole chain and saves the statement', async () => {
    await start();
    const total = await appendJournalEntries(90);
    await click('nav-journal');
    await (await byTestId('ecran-journal')).waitForDisplayed();
    await browser.waitUntil(async () => (await browser.$$('[data-testid="btn-copier-hash-journal"]')).length === 80, { timeout: 10000 });
    await click('btn-verifier-journal');
    await waitText('resultat-journal', `Chaîne SHA-256 intacte (${total} entrées).`);
    await app.screenshot(`${ARTIFACTS}doc-ecran-journal.png`);
    await click('btn-pdf-journal');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    const file = await saveFromViewer();
    assert.equal(pdfInfo(file).width, 842);
    const content = pdfText(file);
    assert.match(content, /JOURNAL D'AUDIT CHAÎNÉ SHA-256/);
    assert.match(content, new RegExp(`Chaîne SHA-256 intacte \\(${total} entrées\\)`));
    assert.match(content, /Page 1 sur \d+/);
    await render(file, 'doc-journal');
    await closeViewer();
  });

  it('shows the viewer on a 400 px window', async () => {
    await start({ logo: true, size: { width: 400, height: 800 } });
    await click('btn-pdf-synthese-accueil');
    await (await byTestId('visualiseur-a4-interne')).waitForDisplayed();
    assert.notEqual(await text('doc-zoom-pct'), '100 %');
    // The zoom bar stays low, with "−" and "+" on one row.
    const bar = await browser.execute(() => {
      const top = (id) => Math.round(document.querySelector(`[data-testid="${id}"]`).getBoundingClientRect().top);
      return { minus: top('doc-zoom-moins'), plus: top('doc-zoom-plus'), height: document.querySelector('.kuvela-doc-zoombar').getBoundingClientRect().height };
    });
    assert.equal(bar.minus, bar.plus);
    assert.ok(bar.height <= 90, `zoom bar ${bar.height} px tall`);
    await assertSheetLogo();
    await app.screenshot(`${ARTIFACTS}doc-viewer-400.png`);
    await closeViewer();
  });
});

