// The application shell in the real desktop window: first start, owner creation,
// session lock and unlock, theme, phone layout and the back chain. Each test starts
// from an empty profile in the suite's one window.
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startApp } from './lib/app.mjs';
import { emptyStorage, freshProfile } from './lib/profile.mjs';
import { ui } from './lib/ui.mjs';

const artifacts = path.join(path.dirname(fileURLToPath(import.meta.url)), 'artifacts');
const PIN = '482915';
const START_REASON = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';
const WINDOW = { width: 1366, height: 768 };
const PHONE = { width: 400, height: 760 };
const OWNER = { pin: PIN, structure: 'CSI Moungali', signataire: 'Awa Mabiala', size: WINDOW };

function helpers(browser) {
  const steps = ui(() => browser);
  return {
    ...steps,
    theme: () => browser.execute(() => document.documentElement.getAttribute('data-theme')),
    back: () => browser.execute(() => window.dispatchEvent(new Event('kuvela-back'))),
    journal: async () =>
      (await steps.readStore('journal')).map((e) => ({
        utilisateur: e.utilisateur,
        action: e.action,
        cible: e.cible,
        details: e.details,
      })),
  };
}

async function unlockWith(h, pin) {
  await h.type('login-pin', pin);
  await h.click('bouton-deverrouiller');
}

describe('application shell in the desktop window', () => {
  let app;
  let home;

  before(async () => {
    app = await startApp({ ...WINDOW, keepHome: true });
    home = app.home;
  });

  after(async () => {
    await app?.stop();
    if (home) await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  test('first start shows the assistant; creating the owner opens the dashboard and writes INITIALISATION', async () => {
    const h = helpers(app.browser);
    await app.browser.setWindowSize(WINDOW.width, WINDOW.height);
    await emptyStorage(app.browser);
    assert.equal(await (await h.tid('champ-identifiant')).getValue(), 'proprietaire');
    await h.click('bouton-creer-proprietaire');
    assert.equal(await h.text('erreur-assistant'), 'Le code PIN doit comporter exactement 6 chiffres.');

    await h.type('champ-pin', PIN);
    await h.click('bouton-etape-structure');
    await h.type('champ-nom-structure', 'CSI Moungali');
    await h.type('champ-signataire-nom', 'Awa Mabiala');
    await h.click('bouton-creer-proprietaire');
    await h.waitFor('ecran-accueil');
    assert.equal(await (await app.browser.$('h2')).getText(), 'Tableau de bord — CSI Moungali');
    assert.match(await h.text('ligne-session'), /République du Congo · FCFA · Session : Awa Mabiala \(Propriétaire\)/);
    await app.browser.waitUntil(async () => (await h.text('kpi-total-fiches')) === '0', { timeout: 10000 });

    const journal = await h.journal();
    assert.deepEqual(journal, [
      { utilisateur: 'proprietaire', action: 'INITIALISATION', cible: 'appareil_maitre', details: 'CSI Moungali' },
    ]);
    const draft = await app.browser.execute(() => localStorage.getItem('kuvela-assistant-draft-v1'));
    assert.equal(draft, null);
  });

  test('sample records are counted and the sample button goes away', async () => {
    const h = helpers(app.browser);
    await freshProfile(app.browser, OWNER);
    await app.browser.waitUntil(async () => (await h.text('kpi-total-fiches')) === '0', { timeout: 10000 });
    await h.click('charger-exemples-accueil');
    await app.browser.waitUntil(async () => (await h.text('kpi-total-fiches')) === '10', { timeout: 10000 });
    assert.equal(await h.text('compte-module3'), '2');
    assert.equal(await (await h.tid('charger-exemples-accueil')).isExisting(), false);
    await h.settle();
    await app.screenshot(path.join(artifacts, 'shell-accueil-large-clair.png'));
  });

  test('a reload keeps the session unlocked', async () => {
    const h = helpers(app.browser);
    await freshProfile(app.browser, OWNER);
    await app.browser.refresh();
    await h.waitFor('ecran-accueil');
    assert.equal(await (await h.tid('ecran-connexion')).isExisting(), false);
  });

  test('the dark theme survives lock and unlock', async () => {
    const h = helpers(app.browser);
    await freshProfile(app.browser, { ...OWNER, samples: true });
    await h.click('bouton-theme');
    assert.equal(await h.theme(), 'sombre');
    await h.settle();
    await app.screenshot(path.join(artifacts, 'shell-accueil-large-sombre.png'));

    await h.click('bouton-verrouiller');
    await h.waitFor('ecran-connexion');
    assert.equal(await h.theme(), 'sombre');
    assert.equal(await (await app.browser.$('.kuvela-unlock-reason')).getText(), 'Session verrouillée manuellement.');
    await unlockWith(h, PIN);
    await h.waitFor('ecran-accueil');
    assert.equal(await h.theme(), 'sombre');
  });

  test('at 400 px wide the bottom navigation shows the first three modules and "Plus"', async () => {
    const h = helpers(app.browser);
    await freshProfile(app.browser, { ...OWNER, samples: true, theme: 'sombre', size: PHONE });
    await app.browser.waitUntil(() => h.visible('barre-navigation-bas'), { timeout: 5000 });
    const labels = await app.browser.execute(() =>
      [...document.querySelectorAll('[data-testid="barre-navigation-bas"] button')].map((b) => b.textContent.trim()),
    );
    assert.deepEqual(labels, ['Soins', 'Équipe', 'Pharmacie', 'Plus']);
    assert.equal(await (await app.browser.$('aside')).isDisplayed(), false);
    await h.settle();
    await app.screenshot(path.join(artifacts, 'shell-accueil-telephone-sombre.png'));
    await h.click('bouton-verrouiller');
    await h.waitFor('ecran-connexion');
    await h.settle();
    await app.screenshot(path.join(artifacts, 'shell-deverrouillage-telephone-sombre.png'));
    await unlockWith(h, PIN);
    await h.waitFor('ecran-accueil');
    await h.click('btn-nav-plus');
    await h.click('drawer-plus-theme');
    assert.equal(await h.theme(), 'clair');
    await h.settle();
    await app.screenshot(path.join(artifacts, 'shell-accueil-telephone-clair.png'));
  });

  test('back requests close the drawer first, then follow the history, then stop at home', async () => {
    const h = helpers(app.browser);
    await freshProfile(app.browser, { ...OWNER, size: PHONE });
    await h.click('bnav-module1');
    await h.waitFor('module-module1');
    await h.click('btn-nav-plus');
    await h.waitFor('drawer-plus');
    await h.settle();
    await app.screenshot(path.join(artifacts, 'shell-tiroir-plus-telephone-clair.png'));
    await h.back();
    await app.browser.waitUntil(async () => !(await (await h.tid('drawer-plus')).isExisting()), { timeout: 5000 });
    assert.equal(await (await h.tid('module-module1')).isExisting(), true, 'closing the drawer keeps the module');

    // A form hides the bottom bar; the first back request is the workspace's and closes the form.
    await h.click('ajouter-module1');
    await h.waitFor('bouton-enregistrer');
    assert.equal(await h.visible('barre-navigation-bas'), false);
    await h.back();
    await app.browser.waitUntil(() => h.visible('barre-navigation-bas'), { timeout: 5000 });
    assert.equal(await (await h.tid('bouton-enregistrer')).isExisting(), false);
    assert.equal(await (await h.tid('module-module1')).isExisting(), true);

    await h.click('btn-nav-plus');
    await h.click('drawer-plus-module4');
    await h.click('btn-nav-plus');
    await h.click('drawer-plus-apropos');
    await h.waitFor('ecran-apropos');
    const contextTitle = await app.browser.execute(
      () => document.querySelector('[data-testid="barre-contextuelle-ecran"] h2').textContent,
    );
    assert.equal(contextTitle, 'À propos');

    const where = () =>
      app.browser.execute(() => {
        const s = document.querySelector('.kuvela-main > section');
        return s ? s.getAttribute('data-testid') : '';
      });
    const backTo = async (expected) => {
      await h.back();
      await app.browser.waitUntil(async () => (await where()).startsWith(expected), {
        timeout: 5000,
        timeoutMsg: `expected ${expected}, on ${await where()}`,
      });
    };
    await backTo('module-module4');
    await backTo('module-module1');
    await backTo('ecran-accueil');
    // At home the chain ends by asking an open module, which raises its own event: once that
    // event has been seen and the window has painted, the request has been handled.
    await app.browser.execute(() => {
      window.__moduleAsked = false;
      window.addEventListener('kuvela-back-module', () => (window.__moduleAsked = true), { once: true });
    });
    await h.back();
    await app.browser.waitUntil(() => app.browser.execute(() => window.__moduleAsked), {
      timeout: 5000,
      timeoutMsg: 'the back request never reached the end of the chain',
    });
    await h.settle();
    assert.equal(await where(), 'ecran-accueil');
  });

  test('a restart opens the unlock screen; a wrong PIN is refused and emptied, the right one unlocks', async () => {
    await freshProfile(app.browser, { ...OWNER, samples: true });
    await app.stop();
    app = await startApp({ ...WINDOW, home, keepHome: true });
    const h = helpers(app.browser);
    await h.waitFor('ecran-connexion');
    assert.equal(await (await app.browser.$('.kuvela-unlock-reason')).getText(), START_REASON);
    assert.equal(await h.theme(), 'clair');

    await unlockWith(h, '111111');
    await app.browser.waitUntil(async () => (await (await h.tid('message-connexion')).isExisting()), { timeout: 15000 });
    assert.equal(await h.text('message-connexion'), 'Code PIN incorrect. Veuillez réessayer.');
    assert.equal(await (await h.tid('login-pin')).getValue(), '');
    await h.settle();
    await app.screenshot(path.join(artifacts, 'shell-deverrouillage-large-clair.png'));

    await unlockWith(h, PIN);
    await h.waitFor('ecran-accueil');
    await app.browser.waitUntil(async () => (await h.text('kpi-total-fiches')) === '10', { timeout: 10000 });
  });

  test('repeated wrong PINs impose a growing wait, after which the right PIN still unlocks', async () => {
    const h = helpers(app.browser);
    await freshProfile(app.browser, OWNER);
    await h.click('bouton-verrouiller');
    await h.waitFor('ecran-connexion');
    // The page records every state of the wait as it renders it, so a slow window cannot
    // make the test miss the 2 s wait or read it half gone.
    await app.browser.execute(() => {
      window.__pinWait = [];
      const record = () => {
        const wait = document.querySelector('[data-testid="attente-pin"]');
        const button = document.querySelector('[data-testid="bouton-deverrouiller"]');
        if (wait) window.__pinWait.push({ text: wait.textContent, disabled: button.disabled });
      };
      new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    for (let attempt = 0; attempt < 4; attempt++) {
      await unlockWith(h, '000000');
      await app.browser.waitUntil(async () => (await (await h.tid('login-pin')).getValue()) === '', { timeout: 15000 });
    }
    const waitStates = () => app.browser.execute(() => window.__pinWait);
    await app.browser.waitUntil(async () => (await waitStates()).length > 0, { timeout: 15000 });
    await app.browser.waitUntil(async () => !(await (await h.tid('attente-pin')).isExisting()), { timeout: 20000 });
    const states = await waitStates();
    assert.deepEqual(states[0], {
      text: 'Trop de tentatives erronées. Patientez 2 secondes avant de réessayer.',
      disabled: true,
    });
    assert.ok(states.every((state) => state.disabled), JSON.stringify(states));
    await unlockWith(h, PIN);
    await h.waitFor('ecran-accueil');
  });
});
