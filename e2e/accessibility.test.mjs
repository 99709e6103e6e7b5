// Accessibility of every screen in the real desktop window: no WCAG A/AA rule broken
// (axe-core) in the light and dark themes at desktop and phone widths, and the main
// path walked with the keyboard alone. One window serves every test; each test starts
// from an empty profile of its own.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startApp } from './lib/app.mjs';
import { emptyStorage, freshProfile } from './lib/profile.mjs';
import { ui } from './lib/ui.mjs';

const artifacts = path.join(path.dirname(fileURLToPath(import.meta.url)), 'artifacts');
const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const PIN = '482915';
const WCAG_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];
const WIDE = { width: 1280, height: 800 };
const PHONE = { width: 400, height: 780 };

function helpers(browser) {
  return {
    ...ui(() => browser),
    /** What has the focus: its test id, tag, text and whether the user can see it. */
    focused: () =>
      browser.execute(() => {
        const el = document.activeElement;
        if (!el || el === document.body) return { testid: '', tag: 'BODY', text: '' };
        const box = el.getBoundingClientRect();
        return {
          testid: el.getAttribute('data-testid') ?? '',
          tag: el.tagName,
          text: (el.textContent ?? '').trim().slice(0, 80),
          visible: box.width > 0 && box.height > 0,
        };
      }),
  };
}

/** Runs axe on the page as it is and returns the broken WCAG A/AA rules, one line each. */
async function axeViolations(browser) {
  const loaded = await browser.execute(() => typeof window.axe === 'object');
  if (!loaded) await browser.execute(axeSource);
  const result = await browser.executeAsync((tags, done) => {
    window.axe
      .run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] })
      .then((r) => done({ violations: r.violations.map((v) => ({ id: v.id, nodes: v.nodes.map((n) => `${n.target.join(' ')} — ${n.failureSummary.replace(/\s+/g, ' ').slice(0, 200)}`) })) }))
      .catch((e) => done({ failure: String(e) }));
  }, WCAG_TAGS);
  assert.equal(result.failure, undefined, `axe could not run: ${result.failure}`);
  return result.violations.flatMap((v) => v.nodes.map((n) => `${v.id}: ${n}`));
}

const setTheme = (browser, theme) => browser.execute((t) => document.documentElement.setAttribute('data-theme', t), theme);

/**
 * Checks the screen as shown in both themes and at both widths; returns to the
 * desktop width and the theme the page had.
 */
async function checkEverywhere(app, label) {
  const { browser } = app;
  const h = helpers(browser);
  const theme = await browser.execute(() => document.documentElement.getAttribute('data-theme') ?? 'clair');
  const found = [];
  for (const [width, size] of [['large', WIDE], ['400px', PHONE]]) {
    await browser.setWindowSize(size.width, size.height);
    for (const shade of ['clair', 'sombre']) {
      await setTheme(browser, shade);
      await h.settle();
      for (const line of await axeViolations(browser)) found.push(`[${label}, ${width}, ${shade}] ${line}`);
    }
  }
  await setTheme(browser, theme);
  await browser.setWindowSize(WIDE.width, WIDE.height);
  await h.settle();
  assert.deepEqual(found, [], `WCAG violations:\n${found.join('\n')}`);
}

const MODULE_IDS = ['module1', 'module2', 'module3', 'module4', 'module5'];
const OWNER = { pin: PIN, structure: 'CSI Moungali', signataire: 'Awa Mabiala', size: WIDE };

let app;
let h;

before(async () => {
  app = await startApp(WIDE);
  // axe reads every node of a large screen: on a slow machine that takes longer than the
  // driver's default half minute for a script.
  await app.browser.setTimeout({ script: 180000 });
  h = helpers(app.browser);
});

after(async () => {
  await app?.stop();
});

/** Presses Tab until the focus is on the wanted control (a test id, or a text), at most `limit` times. */
async function tabTo(wanted, { limit = 90, shift = false } = {}) {
  const matches = (f) => (wanted.testid ? f.testid === wanted.testid : f.text === wanted.text);
  for (let i = 0; i < limit; i += 1) {
    await app.browser.keys(shift ? ['Shift', 'Tab'] : ['Tab']);
    const focused = await h.focused();
    if (matches(focused)) {
      assert.equal(focused.visible, true, `focused but not visible: ${JSON.stringify(wanted)}`);
      return;
    }
  }
  assert.fail(`Tab never reached ${JSON.stringify(wanted)} (now on ${JSON.stringify(await h.focused())})`);
}

const expectFocus = async (check, message) => {
  await app.browser.waitUntil(async () => check(await h.focused()), {
    timeout: 10000,
    timeoutMsg: `${message} (focus on ${JSON.stringify(await h.focused())})`,
  });
};

const shot = async (name) => {
  await h.settle();
  await app.screenshot(path.join(artifacts, `a11y-${name}.png`));
};

describe('WCAG A/AA on every screen, light and dark, desktop and phone', () => {
  test('setup assistant, both steps', async () => {
    await app.browser.setWindowSize(WIDE.width, WIDE.height);
    await emptyStorage(app.browser);
    await checkEverywhere(app, 'assistant');
    await h.click('bouton-creer-proprietaire');
    await h.waitFor('erreur-assistant');
    await checkEverywhere(app, 'assistant avec erreur');
    await h.type('champ-pin', PIN);
    await h.click('bouton-etape-structure');
    await h.waitFor('champ-nom-structure');
    await checkEverywhere(app, 'assistant, structure');
    await h.type('champ-nom-structure', 'CSI Moungali');
    await h.type('champ-signataire-nom', 'Awa Mabiala');
    await h.click('bouton-creer-proprietaire');
    await h.waitFor('ecran-accueil');
  });

  test('dashboard, before and after the samples', async () => {
    await freshProfile(app.browser, OWNER);
    await checkEverywhere(app, 'tableau de bord vide');
    await h.click('charger-exemples-accueil');
    await app.browser.waitUntil(async () => (await (await h.tid('kpi-total-fiches')).getText()) === '10', { timeout: 15000 });
    await checkEverywhere(app, 'tableau de bord');
  });

  test('each module: list, record sheet, form, delete confirmation', async () => {
    await freshProfile(app.browser, { ...OWNER, samples: true });
    for (const id of MODULE_IDS) {
      await h.click(`nav-${id}`);
      await h.waitFor(`liste-${id}`);
      await checkEverywhere(app, `liste ${id}`);

      const open = await app.browser.$(`[data-testid="liste-${id}"] tbody tr .kuvela-ws-actions button`);
      await open.click();
      await h.waitFor(`fiche-${id}`);
      await checkEverywhere(app, `fiche ${id}`);
      await h.click(`supprimer-fiche-${id}`);
      await h.waitFor('modal-confirmer-suppression');
      await checkEverywhere(app, `confirmation ${id}`);
      await app.browser.keys('Escape');
      await h.click('btn-retour-vue-module');

      await h.click(`ajouter-${id}`);
      await h.waitFor('bouton-enregistrer');
      await checkEverywhere(app, `formulaire ${id}`);
      await h.click('bouton-enregistrer');
      await app.browser.waitUntil(() => app.browser.execute(() => document.querySelector('[aria-invalid="true"]') !== null), {
        timeout: 10000,
        timeoutMsg: 'an empty form shows no invalid field',
      });
      await checkEverywhere(app, `formulaire ${id} avec erreurs`);
      await h.click('btn-fermer-vue-module');
      if (await (await h.tid('modal-protection-saisie')).isExisting()) await h.click('btn-abandonner-saisie');
      await h.waitFor(`liste-${id}`);
    }
  });

  test('the date calendar, the document viewer and the phone menus', async () => {
    await freshProfile(app.browser, { ...OWNER, samples: true });
    await h.click('nav-module1');
    await h.waitFor('liste-module1');
    await h.click('ajouter-module1');
    await h.waitFor('bouton-enregistrer');
    await (await h.waitFor('calendrier-date_soin')).scrollIntoView({ block: 'center' });
    await h.click('calendrier-date_soin');
    await h.waitFor('calendrier-popover-date_soin');
    await checkEverywhere(app, 'calendrier');
    await app.browser.keys('Escape');
    await h.click('btn-fermer-vue-module');
    if (await (await h.tid('modal-protection-saisie')).isExisting()) await h.click('btn-abandonner-saisie');

    await h.click('apercu-module1');
    await h.waitFor('visualiseur-a4-interne');
    await checkEverywhere(app, 'visualiseur');
    await app.browser.keys('Escape');
    await (await h.tid('visualiseur-a4-interne')).waitForExist({ reverse: true, timeout: 10000 });

    await app.browser.setWindowSize(PHONE.width, PHONE.height);
    await h.click('bouton-menu-mobile');
    await h.waitFor('drawer-modules');
    await checkEverywhere(app, 'tiroir modules');
    await app.browser.keys('Escape');
    await app.browser.setWindowSize(PHONE.width, PHONE.height);
    await h.click('btn-nav-plus');
    await h.waitFor('drawer-plus');
    await checkEverywhere(app, 'tiroir plus');
    await app.browser.keys('Escape');
    await app.browser.setWindowSize(PHONE.width, PHONE.height);
    await h.click('btn-actions-ligne-module1');
    await h.waitFor('menu-actions-ligne-module1');
    await checkEverywhere(app, 'actions de ligne');
    await app.browser.keys('Escape');
  });

  test('journal, team, settings, training, help, about and update centre', async () => {
    await freshProfile(app.browser, OWNER);
    for (const [open, screen] of [
      ['nav-journal', 'ecran-journal'],
      ['nav-equipe', 'ecran-equipe'],
      ['bouton-parametres', 'ecran-parametres'],
      ['nav-formation', 'ecran-formation'],
      ['nav-aide', 'ecran-aide'],
      ['nav-apropos', 'ecran-apropos'],
      ['nav-mises-a-jour', 'ecran-mises_a_jour'],
    ]) {
      await h.click(open);
      await app.browser.waitUntil(
        () => app.browser.execute((s) => document.querySelector('.kuvela-app')?.getAttribute('data-screen') === s.replace('ecran-', ''), screen),
        { timeout: 15000, timeoutMsg: `${screen} never opened` },
      );
      await checkEverywhere(app, screen);
    }
  });

  test('unlock screen, and after a wrong PIN', async () => {
    await freshProfile(app.browser, OWNER);
    await h.click('bouton-verrouiller');
    await h.waitFor('ecran-connexion');
    await checkEverywhere(app, 'déverrouillage');
    await h.type('login-pin', '000000');
    await h.click('bouton-deverrouiller');
    await h.waitFor('message-connexion');
    await checkEverywhere(app, 'déverrouillage, PIN erroné');
  });
});

describe('the conflict dialog', () => {
  /**
   * Imports, from the team screen, a package holding a sample consultation changed elsewhere at
   * the same version: the merge queues a conflict and the dialog opens. The import control has
   * the focus first, as when a person chose the file with the keyboard.
   */
  async function raiseConflict() {
    await freshProfile(app.browser, { ...OWNER, samples: true });
    await h.click('nav-equipe');
    await h.waitFor('bloc-paquets-sync');
    const sample = (await h.readStore('consultations_soins')).find((r) => r.id === 'ex-module1-1');
    const elsewhere = { ...sample, motif_acte: 'Injection / Perfusion', soignant_nom: 'IDE Clarisse Moukouri' };
    const packageText = JSON.stringify({
      version_format: 1,
      genere_le: new Date().toISOString(),
      tables: { consultations_soins: [elsewhere] },
      tombstones: [],
    });
    await tabTo({ testid: 'input-importer-paquet-sync' });
    await app.browser.execute((content) => {
      const input = document.querySelector('[data-testid="input-importer-paquet-sync"]');
      const transfer = new DataTransfer();
      transfer.items.add(new File([content], 'paquet.json', { type: 'application/json' }));
      input.files = transfer.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }, packageText);
    await h.waitFor('modal-conflits-sync');
    return sample;
  }

  const focusInDialog = () =>
    app.browser.execute(() => document.activeElement?.closest('[data-testid="modal-conflits-sync"]') !== null);

  test('breaks no WCAG rule in either theme or width', async () => {
    await raiseConflict();
    await checkEverywhere(app, 'conflit');
    for (const [width, size] of [['large', WIDE], ['400', PHONE]]) {
      await app.browser.setWindowSize(size.width, size.height);
      for (const shade of ['clair', 'sombre']) {
        await setTheme(app.browser, shade);
        await shot(`conflit-${width}-${shade}`);
      }
    }
  });

  test('holds the focus, closes on Escape keeping the local version, and gives the focus back', async () => {
    const sample = await raiseConflict();
    await expectFocus(() => focusInDialog(), 'the dialog takes the focus');
    for (const shift of [false, true]) {
      for (let i = 0; i < 8; i += 1) {
        await app.browser.keys(shift ? ['Shift', 'Tab'] : ['Tab']);
        assert.equal(await focusInDialog(), true, `Tab ${i + 1}${shift ? ' backwards' : ''} left the dialog`);
      }
    }
    await app.browser.keys('Escape');
    await (await h.tid('modal-conflits-sync')).waitForExist({ reverse: true, timeout: 5000 });
    await expectFocus((f) => f.testid === 'input-importer-paquet-sync', 'Escape gives the focus back to the import control');
    const kept = (await h.readStore('consultations_soins')).find((r) => r.id === sample.id);
    assert.deepEqual([kept.motif_acte, kept.version_enregistrement], [sample.motif_acte, sample.version_enregistrement]);
  });
});

describe('keyboard only', () => {
  const typeKeys = (text) => app.browser.keys(text.split(''));
  /** One digit at a time, each seen by the page before the next: a busy page must not lose one. */
  const typePin = async (pin) => {
    for (let i = 0; i < pin.length; i += 1) {
      await app.browser.keys([pin[i]]);
      await app.browser.waitUntil(() => app.browser.execute((n) => document.activeElement?.value?.length === n, i + 1), {
        timeout: 10000,
        timeoutMsg: `the PIN field did not take digit ${i + 1}`,
      });
    }
  };

  test('assistant → module → create → save → open → delete → lock → unlock', async () => {
    await app.browser.setWindowSize(WIDE.width, WIDE.height);
    await emptyStorage(app.browser);
    await tabTo({ testid: 'champ-pin' });
    await typeKeys(PIN);
    await tabTo({ testid: 'bouton-etape-structure' });
    await app.browser.keys('Enter');
    await h.waitFor('champ-nom-structure');
    await tabTo({ testid: 'champ-nom-structure' });
    await typeKeys('CSI Moungali');
    await tabTo({ testid: 'champ-signataire-nom' });
    await typeKeys('Awa Mabiala');
    await tabTo({ testid: 'bouton-creer-proprietaire' });
    await shot('assistant-bouton-large-clair');
    await app.browser.keys('Enter');
    await h.waitFor('ecran-accueil');
    await expectFocus((f) => f.tag === 'H2' && f.text.startsWith('Tableau de bord'), 'the dashboard heading has the focus');

    await tabTo({ testid: 'nav-module1' });
    await shot('menu-lateral-large-clair');
    await app.browser.keys('Enter');
    await h.waitFor('module-module1');
    await expectFocus((f) => f.tag === 'H2', 'the module heading has the focus');
    await tabTo({ testid: 'ajouter-module1' });
    await app.browser.keys('Enter');
    await h.waitFor('bouton-enregistrer');
    await expectFocus((f) => f.tag === 'H2' && f.text.startsWith('Nouveau'), 'the form heading has the focus');

    for (const [field, value] of [
      ['patient_nom', 'Awa Loemba'],
      ['age_patient', '29'],
      ['soignant_nom', 'IDE Kala'],
      ['montant_attendu', '3500'],
      ['montant_verse', '3500'],
    ]) {
      await tabTo({ testid: `champ-${field}` });
      await typeKeys(value);
    }
    await shot('champ-formulaire-large-clair');
    await tabTo({ testid: 'bouton-enregistrer' });
    await app.browser.keys('Enter');
    await h.waitFor('message-info-module');
    await expectFocus((f) => f.tag === 'H2', 'after saving, the list heading has the focus');

    await tabTo({ text: 'Ouvrir' });
    await shot('ligne-ouvrir-large-clair');
    await app.browser.keys('Enter');
    await h.waitFor('fiche-module1');
    await expectFocus((f) => f.tag === 'H2' && f.text.startsWith('Fiche'), 'the record heading has the focus');

    await tabTo({ testid: 'supprimer-fiche-module1' });
    await app.browser.keys('Enter');
    await h.waitFor('modal-confirmer-suppression');
    await expectFocus((f) => f.text === 'Annuler', 'the dialog opens on its safe button');
    await shot('confirmation-annuler-large-clair');
    await app.browser.keys('Escape');
    await (await h.tid('modal-confirmer-suppression')).waitForExist({ reverse: true, timeout: 5000 });
    await expectFocus((f) => f.testid === 'supprimer-fiche-module1', 'Escape gives the focus back to the delete button');
    await app.browser.keys('Enter');
    await h.waitFor('modal-confirmer-suppression');
    await tabTo({ testid: 'confirmer-suppression', limit: 3 });
    await app.browser.keys('Enter');
    await app.browser.waitUntil(async () => (await (await h.tid('message-info-module')).getText()).includes('1 élément(s) supprimé(s)'), {
      timeout: 10000,
    });
    await expectFocus((f) => f.tag === 'H2', 'after the deletion, the list heading has the focus');

    await setTheme(app.browser, 'sombre');
    await tabTo({ testid: 'bouton-verrouiller' });
    await shot('verrouiller-large-sombre');
    await app.browser.keys('Enter');
    await h.waitFor('ecran-connexion');
    await expectFocus((f) => f.testid === 'login-pin', 'the unlock screen starts on the PIN field');
    await typePin('111111');
    await app.browser.keys('Enter');
    await h.waitFor('message-connexion');
    await expectFocus((f) => f.testid === 'login-pin', 'after a wrong PIN, the focus is back on the PIN field');
    await shot('pin-errone-large-sombre');
    await app.browser.waitUntil(async () => !(await (await h.tid('attente-pin')).isExisting()), { timeout: 15000 });
    await typePin(PIN);
    await app.browser.keys('Enter');
    await h.waitFor('ecran-accueil', 60000);
    await expectFocus((f) => f.tag === 'H2' && f.text.startsWith('Tableau de bord'), 'after unlocking, the dashboard heading has the focus');
  });

  test('at 400 px, the "Plus" drawer holds the focus and gives it back, rows stay above the bottom bar', async () => {
    await freshProfile(app.browser, { ...OWNER, samples: true, size: PHONE });
    await tabTo({ testid: 'btn-nav-plus' });
    await app.browser.keys('Enter');
    await h.waitFor('drawer-plus');
    await expectFocus((f) => f.testid === 'retour-drawer-plus', 'the drawer opens on its first control');
    await tabTo({ testid: 'retour-drawer-plus', shift: true, limit: 60 });
    const outside = await app.browser.execute(() => document.querySelector('[data-testid="barre-navigation-bas"]').closest('[inert]') !== null);
    assert.equal(outside, true, 'the bottom bar behind the drawer is inert');
    await shot('tiroir-plus-400-clair');
    await app.browser.keys('Escape');
    await (await h.tid('drawer-plus')).waitForExist({ reverse: true, timeout: 5000 });
    await expectFocus((f) => f.testid === 'btn-nav-plus', 'closing the drawer gives the focus back to "Plus"');

    await setTheme(app.browser, 'sombre');
    await tabTo({ testid: 'bnav-module1', shift: true });
    await app.browser.keys('Enter');
    await h.waitFor('liste-module1');
    await tabTo({ testid: 'btn-actions-ligne-module1' });
    const covered = await app.browser.execute(() => {
      const row = document.activeElement.getBoundingClientRect();
      const bar = document.querySelector('[data-testid="barre-navigation-bas"]').getBoundingClientRect();
      return row.bottom > bar.top;
    });
    assert.equal(covered, false, 'the focused row is not under the bottom bar');
    const ring = await app.browser.execute(() => getComputedStyle(document.activeElement).outlineStyle);
    assert.equal(ring, 'solid', 'the focused row button draws its focus ring');
    await shot('ligne-400-sombre');
  });
});
