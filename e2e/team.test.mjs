// A team at work: the owner in the real desktop window runs the Wi-Fi server from the
// team screen; an operator and a reader join from two phones (Chromium, insecure LAN
// origin) with their invitation codes, then create, lose, queue and fight over records.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startApp } from './lib/app.mjs';
import { startPhone } from './lib/phone.mjs';
import { ui } from './lib/ui.mjs';

const artifacts = path.join(path.dirname(fileURLToPath(import.meta.url)), 'artifacts');
mkdirSync(artifacts, { recursive: true });
const OWNER_PIN = '482915';
const SOINS = 'consultations_soins';

function ownerHelpers(browser) {
  const steps = ui(() => browser);
  /** Every entry of one store of the owner's database. */
  return { ...steps, store: steps.readStore };
}

/** Waits for the owner's message box to start with the text, and gives it back whole. */
async function ownerMessage(browser, h, start, previous = '') {
  let last = '';
  await browser.waitUntil(
    async () => {
      last = await h.text('message-equipe').catch(() => '');
      return last.startsWith(start) && last !== previous;
    },
    { timeout: 20000, timeoutMsg: `message "${start}…" never came (last: ${last})` },
  );
  return last;
}

/** Reads the shown QR code as a phone camera would: from the window's pixels, with a real QR reader. */
async function readQrCode(app, h, name) {
  const window = path.join(artifacts, `${name}.png`);
  // After a window resize the layout may still be settling: the code is brought into view
  // again and captured only once it lies whole inside the viewport and no longer moves.
  for (let attempt = 1; ; attempt++) {
    await app.browser.waitUntil(() => app.browser.execute(QR_IN_VIEW_AND_STILL), {
      timeout: 10000,
      timeoutMsg: 'the QR code never came to rest inside the window',
    });
    await h.settle();
    await app.screenshot(window);
    try {
      return execFileSync('zbarimg', ['--quiet', '--raw', window], { stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim();
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

/** Scrolls the QR code into view; true once it is whole inside the viewport at the same place as on the last call. */
const QR_IN_VIEW_AND_STILL = () => {
  const qr = document.querySelector('[data-testid="qr-invitation-wifi"]');
  if (!qr || !qr.complete) return false;
  const rect = qr.getBoundingClientRect();
  const inside = rect.top >= 0 && rect.left >= 0 && rect.bottom <= innerHeight && rect.right <= innerWidth;
  if (!inside) qr.scrollIntoView({ block: 'center' });
  const place = `${innerWidth} ${rect.left} ${rect.top} ${rect.width}`;
  const still = inside && window.kuvelaQrPlace === place;
  window.kuvelaQrPlace = place;
  return still;
};

/** Draws a phone page in the given theme ("clair" or "sombre"), as the device's theme choice does. */
const phoneTheme = (page, theme) => page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);

/** Screenshots of a phone page in the light and the dark theme. */
async function phoneShots(page, name, options = {}) {
  await page.screenshot({ path: path.join(artifacts, `${name}.png`), ...options });
  await phoneTheme(page, 'sombre');
  await page.screenshot({ path: path.join(artifacts, `${name}-dark.png`), ...options });
  await phoneTheme(page, 'clair');
}

async function fillConsultation(page, patient) {
  await page.getByTestId('ajouter-module1').click();
  await page.getByTestId('champ-patient_nom').fill(patient);
  await page.getByTestId('champ-age_patient').fill('31');
  await page.getByTestId('champ-soignant_nom').fill('IDE Kala');
  await page.getByTestId('champ-montant_attendu').fill('3500');
  await page.getByTestId('champ-montant_verse').fill('2000');
  return page.getByTestId('champ-code_soin').inputValue();
}

async function joinAndSignIn(phone, port, code, { password, pin, newPassword, newPin }) {
  const page = await phone.open(port, `/rejoindre-equipe?invite=${code}`);
  await page.getByTestId('ecran-rejoindre-equipe').waitFor();
  assert.equal(await page.getByTestId('wifi-input-code').inputValue(), code);
  await page.getByTestId('btn-verifier-invitation-wifi').click();
  await page.getByTestId('info-rejoindre').waitFor();
  // The sign-in that follows an accepted code is still the invitation's tab.
  assert.deepEqual(
    [await page.getByTestId('onglet-rejoindre-invite').getAttribute('aria-pressed'), await page.getByTestId('onglet-connexion-directe').getAttribute('aria-pressed')],
    ['true', 'false'],
  );
  await page.getByTestId('wifi-login-mdp').fill(password);
  await page.getByTestId('wifi-login-pin').fill(pin);
  await page.getByTestId('wifi-new-mdp').fill(newPassword);
  await page.getByTestId('wifi-new-mdp-confirm').fill(newPassword);
  await page.getByTestId('wifi-new-pin').fill(newPin);
  await page.getByTestId('wifi-new-pin-confirm').fill(newPin);
  return page;
}

/** The patients listed by the module-1 table of a page (phone or owner). */
const LISTED = () =>
  [...document.querySelectorAll('[data-testid="liste-module1"] tbody tr')].map((r) => r.textContent).join('\n');

/** Clicks, in the owner's list row that names the patient, the control matching the selector. */
function ownerRowClick(browser, patient, selector) {
  return browser.execute(
    (name, css) => {
      const row = [...document.querySelectorAll('[data-testid="liste-module1"] tbody tr')].find((r) =>
        r.textContent.includes(name),
      );
      row.querySelector(css).click();
    },
    patient,
    selector,
  );
}

async function phoneRowEdit(page, reference) {
  await page.locator('[data-testid="liste-module1"] tbody tr', { hasText: reference }).getByTestId('btn-actions-ligne-module1').click();
  await page.getByTestId('modifier-ligne-module1').click();
}

async function ownerEdit(app, h, patient, newName) {
  await ownerRowClick(app.browser, patient, '[data-testid="modifier-ligne-module1"]');
  // Typing starts once the form shows the stored value, so that it replaces it.
  const field = await h.waitFor('champ-patient_nom');
  await app.browser.waitUntil(async () => (await field.getValue()) === patient, { timeout: 10000 });
  await field.setValue(newName);
  await app.browser.waitUntil(async () => (await field.getValue()) === newName, { timeout: 5000 });
  await h.click('bouton-enregistrer');
  try {
    await app.browser.waitUntil(async () => (await app.browser.execute(LISTED)).includes(newName), { timeout: 10000 });
  } catch (e) {
    await app.screenshot(path.join(artifacts, 'debug-owner-edit.png'));
    throw e;
  }
}

async function savedOnOwner(h, patient) {
  return (await h.store(SOINS)).filter((r) => r.patient_nom === patient);
}

describe('team of an owner and two phones over the local Wi-Fi', () => {
  let app;
  let h;
  let port;
  let operator;
  let reader;
  let operatorPage;
  const invitations = {};
  let koneReference;

  before(async () => {
    app = await startApp({ width: 1366, height: 900 });
    h = ownerHelpers(app.browser);
    await h.waitFor('champ-identifiant');
    await h.type('champ-pin', OWNER_PIN);
    await h.click('bouton-etape-structure');
    await h.type('champ-nom-structure', 'CSI Moungali');
    await h.type('champ-signataire-nom', 'Awa Mabiala');
    await h.click('bouton-creer-proprietaire');
    await h.waitFor('ecran-accueil');
    operator = await startPhone();
    reader = await startPhone();
  });

  after(async () => {
    await operator?.stop();
    await reader?.stop();
    await app?.invokeCommand('arreter_serveur_wifi', {});
    await app?.stop();
  });

  test('the owner starts the server and invites an operator and a reader; the QR code reads back as the link', async () => {
    await h.click('nav-equipe');
    await h.waitFor('ecran-equipe');
    await h.click('btn-toggle-wifi');
    const started = await ownerMessage(app.browser, h, 'Partage Wi-Fi local actif sur ');
    port = Number(/:(\d+)\. /.exec(started)[1]);
    assert.match(await h.text('badge-serveur-wifi'), /^Actif · http:\/\//);

    for (const [id, name, role] of [
      ['jean', 'Jean Okemba', 'Opérateur (saisie, sans suppression)'],
      ['paul', 'Paul Ngoma', 'Lecteur (consultation seule)'],
    ]) {
      await h.type('collab-nom', name);
      await h.type('collab-id', ` ${id.toUpperCase()} `);
      await h.type('collab-pin', '111111');
      await h.type('collab-mdp', 'initial1');
      await (await h.tid('collab-role')).selectByVisibleText(role);
      const previous = await h.text('message-equipe');
      await h.click('btn-creer-collab');
      const message = await ownerMessage(app.browser, h, 'Collaborateur créé (premier accès protégé).', previous);
      const code = await h.text('code-invitation-genere');
      assert.equal(message, `Collaborateur créé (premier accès protégé). Invitation ${code} valable 15 minutes prête.`);
      const link = await h.text('lien-invitation-genere');
      assert.match(link, new RegExp(`^http://[0-9.]+:${port}/rejoindre-equipe\\?invite=${code}$`));
      invitations[id] = code;

      assert.equal(await readQrCode(app, h, `team-qr-${id}`), link);
    }
    await h.settle();
    await app.screenshot(path.join(artifacts, 'team-screen-wide.png'));
    // The dark theme from here to the end of this test: the code must read the same in it.
    await h.click('bouton-theme');
    await h.settle();
    await app.screenshot(path.join(artifacts, 'team-screen-wide-dark.png'));
    await app.browser.setWindowSize(400, 900);
    await app.browser.waitUntil(async () => (await app.browser.execute(() => innerWidth)) <= 400, { timeout: 10000 });
    assert.equal(await readQrCode(app, h, 'team-qr-400-dark'), await h.text('lien-invitation-genere'));
    await app.browser.execute(() => window.scrollTo(0, 0));
    await h.settle();
    await app.screenshot(path.join(artifacts, 'team-screen-400-dark.png'));
    await app.browser.setWindowSize(1366, 900);
    await h.click('bouton-theme');
    assert.match(await h.text('compte-jean'), /jean.*Jean Okemba.*Opérateur.*À personnaliser.*Actif/);
  });

  test('the operator joins with the code on an insecure page and replaces the initial password and PIN', async () => {
    operatorPage = await joinAndSignIn(operator, port, invitations.jean, {
      password: 'initial1',
      pin: '111111',
      newPassword: 'jean-perso',
      newPin: '246810',
    });
    assert.deepEqual(
      await operatorPage.evaluate(() => [window.isSecureContext, typeof crypto.subtle, typeof crypto.randomUUID]),
      [false, 'undefined', 'undefined'],
    );
    await phoneShots(operatorPage, 'team-join-first-access-phone', { fullPage: true });
    await operatorPage.getByTestId('btn-connexion-collaborateur-wifi').click();
    await operatorPage.getByTestId('banniere-wifi-secondaire').waitFor({ timeout: 30000 });
    assert.match(
      await operatorPage.getByTestId('statut-wifi-secondaire').textContent(),
      /^Connecté au Wi-Fi équipe · Jean Okemba \(Opérateur\)$/,
    );
    await app.browser.waitUntil(async () => /Personnalisé/.test(await h.text('compte-jean')), { timeout: 15000 });
  });

  test('the operator creates a consultation and the owner stores it within one exchange', async () => {
    await operatorPage.getByTestId('bnav-module1').click();
    koneReference = await fillConsultation(operatorPage, 'Koné Mariam');
    await operatorPage.getByTestId('bouton-enregistrer').click();
    await app.browser.waitUntil(
      async () => (await h.store(SOINS)).some((r) => r.patient_nom === 'Koné Mariam'),
      { timeout: 6000, timeoutMsg: 'the owner never stored the operator consultation' },
    );
    const journal = await h.store('journal');
    assert.ok(journal.some((e) => e.utilisateur === 'jean' && e.action === 'CREATION' && e.cible.startsWith(`${SOINS}:`)));
  });

  test('the reader signs in and cannot write', async () => {
    await reader.context.pages()[0].setViewportSize({ width: 1280, height: 800 });
    const page = await joinAndSignIn(reader, port, invitations.paul, {
      password: 'initial1',
      pin: '111111',
      newPassword: 'paul-perso',
      newPin: '135790',
    });
    await phoneShots(page, 'team-join-wide');
    await page.setViewportSize({ width: 390, height: 844 });
    await page.getByTestId('btn-connexion-collaborateur-wifi').click();
    await page.getByTestId('banniere-wifi-secondaire').waitFor({ timeout: 30000 });
    await page.getByTestId('bnav-module1').click();
    await page.getByTestId('liste-module1').waitFor();
    await page.waitForFunction((ref) => document.querySelector('[data-testid="liste-module1"]')?.textContent.includes(ref), koneReference);
    assert.equal(await page.getByTestId('ajouter-module1').count(), 0);
    const refused = await page.evaluate(async () => {
      const answer = await fetch('/api/wifi/mutate', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${sessionStorage.getItem('kuvela-wifi-secondary-token')}` },
        body: JSON.stringify({ op_uuid: 'forged', type: 'upsert', table: 'consultations_soins', record: { id: 'x' } }),
      });
      return [answer.status, (await answer.json()).erreur];
    });
    assert.deepEqual(refused, [403, 'Rôle Lecteur : accès strictement en lecture seule.']);
  });

  test('the owner deletes a record and the phone loses it', async () => {
    await h.click('nav-module1');
    await app.browser.waitUntil(async () => (await app.browser.execute(LISTED)).includes('Koné Mariam'), { timeout: 10000 });
    await ownerRowClick(app.browser, 'Koné Mariam', 'input[type="checkbox"]');
    for (const button of await app.browser.$$('button')) {
      if ((await button.getText()) === 'Supprimer (1)') await button.click();
    }
    await h.click('confirmer-suppression');
    await app.browser.waitUntil(async () => (await savedOnOwner(h, 'Koné Mariam')).length === 0, {
      timeout: 5000,
      timeoutMsg: 'the owner did not delete the record',
    });
    await operatorPage.waitForFunction((ref) => !document.querySelector('[data-testid="liste-module1"]')?.textContent.includes(ref), koneReference, {
      timeout: 8000,
    });
  });

  test('changes saved while the server is stopped wait in the queue, survive a reload and are applied once', async () => {
    await h.click('nav-equipe');
    await h.click('btn-toggle-wifi');
    await ownerMessage(app.browser, h, 'Partage Wi-Fi local arrêté.');
    const patients = ['Hors-ligne Un', 'Hors-ligne Deux', 'Hors-ligne Trois'];
    const references = [];
    for (const patient of patients) {
      references.push(await fillConsultation(operatorPage, patient));
      await operatorPage.getByTestId('bouton-enregistrer').click();
      await operatorPage.getByTestId('ajouter-module1').waitFor();
    }
    assert.match(await operatorPage.getByTestId('statut-wifi-secondaire').textContent(), /^Hors ligne \(brouillons locaux actifs\).*· 3 opération\(s\) en attente$/);
    const listed = await operatorPage.evaluate(LISTED);
    for (const reference of references) assert.ok(listed.includes(reference), reference);
    await operatorPage.screenshot({ path: path.join(artifacts, 'team-phone-offline.png') });

    const kept = await operatorPage.evaluate(() => JSON.parse(localStorage.getItem('kuvela-wifi-offline-queue')));
    assert.deepEqual(kept.map((c) => c.record.patient_nom), patients);

    // The page comes from the server: it can be reloaded once the server is back.
    const previous = await h.text('message-equipe');
    await h.click('btn-toggle-wifi');
    await ownerMessage(app.browser, h, 'Partage Wi-Fi local actif sur ', previous);
    await operatorPage.reload();
    await operatorPage.getByTestId('banniere-wifi-secondaire').waitFor({ timeout: 10000 });
    await operatorPage.getByTestId('bnav-module1').click();
    const afterReload = await operatorPage.evaluate(LISTED);
    for (const reference of references) assert.ok(afterReload.includes(reference), reference);
    await app.browser.waitUntil(async () => (await savedOnOwner(h, 'Hors-ligne Trois')).length === 1, { timeout: 15000 });
    await new Promise((resolve) => setTimeout(resolve, 9000));
    const journal = await h.store('journal');
    for (const patient of patients) {
      const [record, ...others] = await savedOnOwner(h, patient);
      assert.equal(others.length, 0, patient);
      const entries = journal.filter((e) => e.cible === `${SOINS}:${record.id}`);
      assert.deepEqual(entries.map((e) => `${e.utilisateur} ${e.action}`), ['jean CREATION'], patient);
    }
    assert.equal(await operatorPage.getByTestId('compteur-brouillons-wifi').count(), 0);
  });

  for (const [choice, button, kept] of [
    ['distant', 'conflit-prendre-distant', 'owner'],
    ['local', 'conflit-garder-local', 'phone'],
  ]) {
    test(`two devices edit one record: 409, the dialog on the phone, "${choice}" keeps the ${kept} version`, async () => {
      const start = `Conflit ${choice}`;
      // The owner's open list takes in the phone's new record at the exchange that stores it.
      await h.click('nav-module1');
      await h.waitFor('liste-module1');
      await operatorPage.getByTestId('bnav-module1').click();
      const reference = await fillConsultation(operatorPage, start);
      await operatorPage.getByTestId('bouton-enregistrer').click();
      await app.browser.waitUntil(async () => (await savedOnOwner(h, start)).length === 1, {
        timeout: 10000,
        timeoutMsg: 'the new record never reached the owner',
      });
      await phoneRowEdit(operatorPage, reference);
      await operatorPage.getByTestId('champ-patient_nom').fill(`${start} (téléphone)`);

      await app.browser.waitUntil(async () => (await app.browser.execute(LISTED)).includes(start), {
        timeout: 10000,
        timeoutMsg: 'the owner does not list the new record',
      });
      await ownerEdit(app, h, start, `${start} (maître)`);
      await new Promise((resolve) => setTimeout(resolve, 3000));

      await operatorPage.getByTestId('bouton-enregistrer').click();
      const dialog = operatorPage.getByTestId('modal-conflits-sync');
      await dialog.waitFor();
      assert.match(await dialog.textContent(), /Conflit de synchronisation \(1 restant\)/);
      assert.match(await dialog.textContent(), /Conflit Wi-Fi \(HTTP 409\)/);
      if (choice === 'distant') {
        await phoneShots(operatorPage, 'team-conflict-phone');
        await operatorPage.setViewportSize({ width: 1280, height: 800 });
        await phoneShots(operatorPage, 'team-conflict-wide');
        await operatorPage.setViewportSize({ width: 390, height: 844 });
      }
      await operatorPage.getByTestId(button).click();
      await dialog.waitFor({ state: 'detached' });
      const expected = choice === 'distant' ? `${start} (maître)` : `${start} (téléphone)`;
      await app.browser.waitUntil(async () => (await savedOnOwner(h, expected)).length === 1, {
        timeout: 10000,
        timeoutMsg: `the owner never stored "${expected}": ${JSON.stringify((await h.store(SOINS)).map((r) => [r.patient_nom, r.version_enregistrement]))}`,
      });
      if (choice === 'local') assert.equal((await savedOnOwner(h, `${start} (maître)`)).length, 0);
    });
  }

  test('the owner revokes the phone, which goes back to the join screen with the reason', async () => {
    await h.click('nav-equipe');
    await app.browser.waitUntil(
      () => app.browser.execute(() => document.querySelector('[data-testid="panneau-appareils-connectes"]')?.textContent.includes('(jean)')),
      { timeout: 10000 },
    );
    await app.browser.execute(() =>
      [...document.querySelectorAll('[data-testid="panneau-appareils-connectes"] tbody tr')]
        .find((r) => r.textContent.includes('(jean)'))
        .querySelector('[data-testid="btn-revoquer-appareil"]')
        .click(),
    );
    await ownerMessage(app.browser, h, 'Appareil « jean (Téléphone / Tablette Android) » déconnecté et révoqué immédiatement.');
    await operatorPage.getByTestId('ecran-rejoindre-equipe').waitFor({ timeout: 10000 });
    assert.equal(await operatorPage.getByTestId('erreur-rejoindre').textContent(), 'Session révoquée par le Propriétaire.');
    await operatorPage.screenshot({ path: path.join(artifacts, 'team-join-revoked-phone.png') });
  });
});
