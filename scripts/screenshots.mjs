// Screenshots of the real desktop window, driven as a user would.
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startApp } from '../e2e/lib/app.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const walkIndex = process.argv.indexOf('--walk');
const walkFolder = walkIndex >= 0 ? path.resolve(process.argv[walkIndex + 1] ?? 'artifacts/parcours') : null;
const PIN = '482916';

const app = await startApp({ width: 1366, height: 768, keepHome: true });
const { browser } = app;
const byTestId = (id) => browser.$(`[data-testid="${id}"]`);
const settle = () => browser.pause(400);
async function click(id) {
  const element = await byTestId(id);
  await element.waitForClickable({ timeout: 20000 });
  await element.click();
}
async function type(id, content) {
  const input = await byTestId(id);
  await input.waitForDisplayed({ timeout: 20000 });
  await input.click();
  await browser.keys(['Control', 'a']);
  await browser.keys('Backspace');
  if (content !== '') await input.addValue(content);
}
let shot = 0;
async function walkShot(name) {
  if (!walkFolder) return;
  await settle();
  shot += 1;
  const size = await browser.getWindowSize();
  await app.screenshot(path.join(walkFolder, `${String(shot).padStart(2, '0')}-${name}-${size.width}.png`));
}
async function resize(width, height) {
  await browser.setWindowSize(width, height);
  await settle();
}

try {
  await mkdir(path.join(root, 'docs'), { recursive: true });
  // Assistant, then samples from the dashboard.
  await type('champ-identifiant', 'infirmier.chef');
  await type('champ-pin', PIN);
  await walkShot('assistant');
  await click('bouton-creer-proprietaire');
  await click('charger-exemples-accueil');
  await browser.waitUntil(async () => (await (await byTestId('kpi-total-fiches')).getText()) === '10', { timeout: 20000 });
  await walkShot('accueil-exemples');

  // A consultation, then a cash entry.
  await click('nav-module1');
  await type('recherche-module1', '');
  await click('ajouter-module1');
  await type('champ-patient_nom', 'Awa Loemba');
  await type('champ-age_patient', '29');
  await type('champ-soignant_nom', 'IDE Kala');
  await type('champ-montant_attendu', '3500');
  await type('champ-montant_verse', '2000');
  await walkShot('consultation');
  await click('bouton-enregistrer');
  await (await byTestId('message-info-module')).waitForDisplayed({ timeout: 20000 });
  await settle();
  await app.screenshot(path.join(root, 'docs/liste-bureau.png'));
  await walkShot('liste-consultations');
  await click('nav-module5');
  await click('ajouter-module5');
  await type('champ-libelle_tiers', 'Ticket consultation Awa Loemba');
  await type('champ-montant_mvt', '2000');
  await walkShot('caisse');
  await click('bouton-enregistrer');
  await (await byTestId('message-info-module')).waitForDisplayed({ timeout: 20000 });

  // Edit, then delete, on a phone-wide window.
  await resize(400, 760);
  await walkShot('caisse-liste');
  await click('bnav-module1');
  await click('ajouter-module1');
  await (await byTestId('champ-patient_nom')).waitForDisplayed({ timeout: 20000 });
  await settle();
  await app.screenshot(path.join(root, 'docs/formulaire-telephone.png'));
  await walkShot('formulaire');
  await browser.keys('Escape');
  await click('btn-fermer-vue-module');
  const menu = await browser.$$(`[data-testid="btn-actions-ligne-module1"]`);
  await menu[0].click();
  await click('modifier-ligne-module1');
  await type('champ-age_patient', '30');
  await walkShot('modification');
  await click('bouton-enregistrer');
  await (await byTestId('message-info-module')).waitForDisplayed({ timeout: 20000 });
  const menuAgain = await browser.$$(`[data-testid="btn-actions-ligne-module1"]`);
  await menuAgain[0].click();
  await walkShot('menu-ligne');
  await (await browser.$('button=Supprimer')).click();
  await walkShot('suppression');
  await click('confirmer-suppression');
  await walkShot('apres-suppression');

  // Lock, then restart on the same profile.
  await resize(1366, 768);
  await click('bouton-verrouiller');
  await walkShot('verrou');
} finally {
  await app.stop();
}

// The restart also removes the profile when it ends.
{
  const again = await startApp({ width: 1366, height: 768, home: app.home });
  try {
    const b = again.browser;
    const pin = await b.$('[data-testid="login-pin"]');
    await pin.waitForDisplayed({ timeout: 20000 });
    await pin.addValue(PIN);
    await (await b.$('[data-testid="bouton-deverrouiller"]')).click();
    await (await b.$('[data-testid="kpi-total-fiches"]')).waitForDisplayed({ timeout: 20000 });
    await b.pause(1500);
    if (walkFolder) await again.screenshot(path.join(walkFolder, `${String(++shot).padStart(2, '0')}-redemarrage-1366.png`));
  } finally {
    await again.stop();
  }
}
