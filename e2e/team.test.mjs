// A team at work: the owner in the real desktop window runs the Wi-Fi server from the
// team screen; an operator and a reader join from phones (Chromium, insecure LAN origin)
// with their invitation codes, then create, lose, queue and fight over records. Each test
// starts from an empty owner profile holding only the records it names, a server just
// started with only the collaborators it invites, and new phones with empty profiles.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startApp } from './lib/app.mjs';
import { startPhone } from './lib/phone.mjs';
import { freshProfile, storeRecords } from './lib/profile.mjs';
import { probeScriptPolicy, SCRIPT_POLICY_HOLDS } from './lib/scriptPolicy.mjs';
import { ui } from './lib/ui.mjs';

const artifacts = path.join(path.dirname(fileURLToPath(import.meta.url)), 'artifacts');
mkdirSync(artifacts, { recursive: true });
const OWNER_PIN = '482915';
const SOINS = 'consultations_soins';

const JEAN = { id: 'jean', name: 'Jean Okemba', role: 'Opérateur (saisie, sans suppression)', newPassword: 'jean-perso', newPin: '246810' };
const PAUL = { id: 'paul', name: 'Paul Ngoma', role: 'Lecteur (consultation seule)', newPassword: 'paul-perso', newPin: '135790' };
const INITIAL = { password: 'initial1', pin: '111111' };

/** A consultation as the owner's page stores it. */
function consultation(id, reference, patient) {
  const now = new Date().toISOString();
  return {
    id,
    op_uuid: `op-${id}`,
    version_enregistrement: 1,
    cree_le: now,
    modifie_le: now,
    est_exemple: false,
    est_formation: false,
    code_soin: reference,
    date_soin: '12/11/2026',
    patient_nom: patient,
    age_patient: 31,
    motif_acte: 'Consultation paludisme',
    soignant_nom: 'IDE Kala',
    montant_attendu: 3500,
    montant_verse: 2000,
    reste_a_payer: 1500,
    statut: 'Traité',
    notes: '',
  };
}
const KONE = consultation('e2e-kone', 'CON-2026-00042', 'Koné Mariam');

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
  // Transitions finished at once: a shot taken right after the theme change would catch
  // the buttons' colours half-way.
  const shot = { animations: 'disabled', ...options };
  await page.screenshot({ path: path.join(artifacts, `${name}.png`), ...shot });
  await phoneTheme(page, 'sombre');
  await page.screenshot({ path: path.join(artifacts, `${name}-dark.png`), ...shot });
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

async function joinAndSignIn(phone, port, code, { newPassword, newPin }) {
  const { password, pin } = INITIAL;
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

/** True once the server's snapshot, as the phone's session fetches it, names the patient. */
const SERVER_NAMES = (patient) =>
  fetch('/api/wifi/snapshot', {
    headers: { Authorization: `Bearer ${sessionStorage.getItem('kuvela-wifi-secondary-token')}` },
    cache: 'no-store',
  })
    .then((answer) => answer.json())
    .then((body) => JSON.stringify(body.tables ?? {}).includes(patient));

/** Waits until the server's snapshot names the patient. */
async function waitForServer(page, patient) {
  for (const deadline = Date.now() + 10000; !(await page.evaluate(SERVER_NAMES, patient)); ) {
    if (Date.now() > deadline) throw new Error(`the server's snapshot never named "${patient}"`);
    await page.waitForTimeout(200);
  }
}

/** Opens a phone's consultations list and waits until it shows the text. */
async function phoneListShows(page, text) {
  await page.getByTestId('bnav-module1').click();
  await page.waitForFunction((t) => document.querySelector('[data-testid="liste-module1"]')?.textContent.includes(t), text, { timeout: 10000 });
}

describe('team of an owner and phones over the local Wi-Fi', () => {
  let app;
  let h;
  let phones = [];

  before(async () => {
    app = await startApp({ width: 1280, height: 900 });
    h = ownerHelpers(app.browser);
    await h.waitFor('champ-identifiant');
  });

  afterEach(async () => {
    for (const phone of phones) await phone.stop();
    phones = [];
  });

  after(async () => {
    await app?.invokeCommand('arreter_serveur_wifi', {});
    await app?.stop();
  });

  /** A new phone with an empty profile, stopped after the test. */
  async function newPhone() {
    const phone = await startPhone();
    phones.push(phone);
    return phone;
  }

  /** Starts or stops the server from the team screen, its button brought out from under the top bar first. */
  async function toggleServer() {
    await app.browser.execute(() => document.querySelector('[data-testid="btn-toggle-wifi"]').scrollIntoView({ block: 'center' }));
    await h.click('btn-toggle-wifi');
  }

  /** Creates a collaborator on the open team screen; gives the owner's message, the code and the link. */
  async function invite({ id, name, role }) {
    await h.type('collab-nom', name);
    await h.type('collab-id', ` ${id.toUpperCase()} `);
    await h.type('collab-pin', INITIAL.pin);
    await h.type('collab-mdp', INITIAL.password);
    await (await h.tid('collab-role')).selectByVisibleText(role);
    const previous = await h.text('message-equipe');
    await h.click('btn-creer-collab');
    const message = await ownerMessage(app.browser, h, 'Collaborateur créé (premier accès protégé).', previous);
    return { message, code: await h.text('code-invitation-genere'), link: await h.text('lien-invitation-genere') };
  }

  /**
   * An empty owner profile holding only `records`, on the team screen with the server
   * just started; gives its port and the invitation of each collaborator named.
   */
  async function team(collaborators = [], records = []) {
    await app.invokeCommand('arreter_serveur_wifi', {});
    await freshProfile(app.browser, { pin: OWNER_PIN, structure: 'CSI Moungali', signataire: 'Awa Mabiala' });
    if (records.length > 0) await storeRecords(app.browser, SOINS, records);
    await h.click('nav-equipe');
    await h.waitFor('ecran-equipe');
    await toggleServer();
    const started = await ownerMessage(app.browser, h, 'Partage Wi-Fi local actif sur ');
    const port = Number(/:(\d+)\. /.exec(started)[1]);
    const invitations = {};
    for (const collaborator of collaborators) invitations[collaborator.id] = await invite(collaborator);
    return { port, invitations };
  }

  /** A new phone on which the collaborator has joined with the code and made the first sign-in. */
  async function signedInPhone(port, collaborator, invitation) {
    const page = await joinAndSignIn(await newPhone(), port, invitation.code, collaborator);
    await page.getByTestId('btn-connexion-collaborateur-wifi').click();
    await page.getByTestId('banniere-wifi-secondaire').waitFor({ timeout: 30000 });
    return page;
  }

  test('the owner starts the server and invites an operator and a reader; the QR code reads back as the link', async () => {
    const { port } = await team();
    assert.match(await h.text('badge-serveur-wifi'), /^Actif · http:\/\//);
    const codes = [];

    for (const collaborator of [JEAN, PAUL]) {
      const { message, code, link } = await invite(collaborator);
      assert.equal(message, `Collaborateur créé (premier accès protégé). Invitation ${code} valable 15 minutes prête.`);
      assert.match(link, new RegExp(`^http://[0-9.]+:${port}/rejoindre-equipe\\?invite=${code}$`));
      codes.push(code);
      assert.equal(await readQrCode(app, h, `team-qr-${collaborator.id}`), link);
    }
    assert.notEqual(codes[0], codes[1]);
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
    await app.browser.setWindowSize(1280, 900);
    await h.click('bouton-theme');
    assert.match(await h.text('compte-jean'), /jean.*Jean Okemba.*Opérateur.*À personnaliser.*Actif/);
  });

  test('the operator joins with the code on an insecure page and replaces the initial password and PIN', async () => {
    const { port, invitations } = await team([JEAN]);
    const page = await joinAndSignIn(await newPhone(), port, invitations.jean.code, JEAN);
    assert.deepEqual(
      await page.evaluate(() => [window.isSecureContext, typeof crypto.subtle, typeof crypto.randomUUID]),
      [false, 'undefined', 'undefined'],
    );
    // The page served by the Wi-Fi server keeps its own script policy.
    assert.deepEqual(await page.evaluate(probeScriptPolicy), SCRIPT_POLICY_HOLDS);
    await phoneShots(page, 'team-join-first-access-phone', { fullPage: true });
    await page.getByTestId('btn-connexion-collaborateur-wifi').click();
    await page.getByTestId('banniere-wifi-secondaire').waitFor({ timeout: 30000 });
    assert.match(
      await page.getByTestId('statut-wifi-secondaire').textContent(),
      /^Connecté au Wi-Fi équipe · Jean Okemba \(Opérateur\)$/,
    );
    await app.browser.waitUntil(async () => /Personnalisé/.test(await h.text('compte-jean')), { timeout: 15000 });
  });

  test('after signing out, the operator signs in again directly with the personal password and PIN', async () => {
    const { port, invitations } = await team([JEAN]);
    const page = await signedInPhone(port, JEAN, invitations.jean);
    await page.getByTestId('btn-deconnexion-wifi').click();
    await page.getByTestId('ecran-rejoindre-equipe').waitFor();
    assert.equal(await page.getByTestId('erreur-rejoindre').textContent(), "Vous avez été déconnecté de l'équipe.");
    await page.getByTestId('onglet-connexion-directe').click();
    // Typed one key at a time, as a person types: each key must reach the field.
    await page.getByTestId('wifi-login-identifiant').pressSequentially(JEAN.id);
    await page.getByTestId('wifi-login-mdp').fill(JEAN.newPassword);
    await page.getByTestId('wifi-login-pin').pressSequentially(JEAN.newPin);
    assert.deepEqual(
      [await page.getByTestId('wifi-login-identifiant').inputValue(), await page.getByTestId('wifi-login-pin').inputValue()],
      [JEAN.id, JEAN.newPin],
    );
    await phoneShots(page, 'team-join-direct-phone');
    await page.getByTestId('btn-connexion-collaborateur-wifi').click();
    await page.getByTestId('banniere-wifi-secondaire').waitFor({ timeout: 30000 });
    assert.match(await page.getByTestId('statut-wifi-secondaire').textContent(), /· Jean Okemba \(Opérateur\)$/);
  });

  test('the operator creates a consultation and the owner stores it within one exchange', async () => {
    const { port, invitations } = await team([JEAN]);
    const page = await signedInPhone(port, JEAN, invitations.jean);
    await page.getByTestId('bnav-module1').click();
    await fillConsultation(page, 'Koné Mariam');
    await page.getByTestId('bouton-enregistrer').click();
    await app.browser.waitUntil(
      async () => (await h.store(SOINS)).some((r) => r.patient_nom === 'Koné Mariam'),
      { timeout: 6000, timeoutMsg: 'the owner never stored the operator consultation' },
    );
    const journal = await h.store('journal');
    assert.ok(journal.some((e) => e.utilisateur === 'jean' && e.action === 'CREATION' && e.cible.startsWith(`${SOINS}:`)));
  });

  test('the reader signs in and cannot write', async () => {
    const { port, invitations } = await team([PAUL], [KONE]);
    const phone = await newPhone();
    await phone.page.setViewportSize({ width: 1280, height: 800 });
    const page = await joinAndSignIn(phone, port, invitations.paul.code, PAUL);
    await phoneShots(page, 'team-join-wide');
    await page.setViewportSize({ width: 390, height: 844 });
    await page.getByTestId('btn-connexion-collaborateur-wifi').click();
    await page.getByTestId('banniere-wifi-secondaire').waitFor({ timeout: 30000 });
    await phoneListShows(page, KONE.code_soin);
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
    const { port, invitations } = await team([JEAN], [KONE]);
    const page = await signedInPhone(port, JEAN, invitations.jean);
    await phoneListShows(page, KONE.code_soin);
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
    await page.waitForFunction((ref) => !document.querySelector('[data-testid="liste-module1"]')?.textContent.includes(ref), KONE.code_soin, {
      timeout: 8000,
    });
  });

  test('changes saved while the server is stopped wait in the queue, survive a reload and are applied once', async () => {
    const { port, invitations } = await team([JEAN]);
    const page = await signedInPhone(port, JEAN, invitations.jean);
    await page.getByTestId('bnav-module1').click();
    await toggleServer();
    await ownerMessage(app.browser, h, 'Partage Wi-Fi local arrêté.');
    const patients = ['Hors-ligne Un', 'Hors-ligne Deux', 'Hors-ligne Trois'];
    const references = [];
    for (const patient of patients) {
      references.push(await fillConsultation(page, patient));
      await page.getByTestId('bouton-enregistrer').click();
      await page.getByTestId('ajouter-module1').waitFor();
    }
    assert.match(await page.getByTestId('statut-wifi-secondaire').textContent(), /^Hors ligne \(brouillons locaux actifs\).*· 3 opération\(s\) en attente$/);
    const listed = await page.evaluate(LISTED);
    for (const reference of references) assert.ok(listed.includes(reference), reference);
    await page.screenshot({ path: path.join(artifacts, 'team-phone-offline.png') });

    const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('kuvela-wifi-offline-queue')));
    assert.deepEqual(kept.map((c) => c.record.patient_nom), patients);

    // The page comes from the server: it can be reloaded once the server is back.
    const previous = await h.text('message-equipe');
    await toggleServer();
    await ownerMessage(app.browser, h, 'Partage Wi-Fi local actif sur ', previous);
    await page.reload();
    await page.getByTestId('banniere-wifi-secondaire').waitFor({ timeout: 10000 });
    await page.getByTestId('bnav-module1').click();
    const afterReload = await page.evaluate(LISTED);
    for (const reference of references) assert.ok(afterReload.includes(reference), reference);
    await page.getByTestId('compteur-brouillons-wifi').waitFor({ state: 'detached', timeout: 15000 });
    // A change saved after the queue was sent reaches the owner after every queued one:
    // once it is stored, anything sent twice would have been applied twice already.
    await fillConsultation(page, 'Après la file');
    await page.getByTestId('bouton-enregistrer').click();
    await app.browser.waitUntil(async () => (await savedOnOwner(h, 'Après la file')).length === 1, { timeout: 15000 });
    const journal = await h.store('journal');
    for (const patient of patients) {
      const [record, ...others] = await savedOnOwner(h, patient);
      assert.ok(record, patient);
      assert.equal(others.length, 0, patient);
      const entries = journal.filter((e) => e.cible === `${SOINS}:${record.id}`);
      assert.deepEqual(entries.map((e) => `${e.utilisateur} ${e.action}`), ['jean CREATION'], patient);
    }
    assert.equal(await page.getByTestId('compteur-brouillons-wifi').count(), 0);
  });

  for (const [choice, button, kept] of [
    ['distant', 'conflit-prendre-distant', 'owner'],
    ['local', 'conflit-garder-local', 'phone'],
  ]) {
    test(`two devices edit one record: 409, the dialog on the phone, "${choice}" keeps the ${kept} version`, async () => {
      const start = `Conflit ${choice}`;
      const { port, invitations } = await team([JEAN]);
      const page = await signedInPhone(port, JEAN, invitations.jean);
      // The owner's open list takes in the phone's new record at the exchange that stores it.
      await h.click('nav-module1');
      await h.waitFor('ajouter-module1');
      await page.getByTestId('bnav-module1').click();
      const reference = await fillConsultation(page, start);
      await page.getByTestId('bouton-enregistrer').click();
      await app.browser.waitUntil(async () => (await savedOnOwner(h, start)).length === 1, {
        timeout: 10000,
        timeoutMsg: 'the new record never reached the owner',
      });
      await phoneRowEdit(page, reference);
      await page.getByTestId('champ-patient_nom').fill(`${start} (téléphone)`);

      await app.browser.waitUntil(async () => (await app.browser.execute(LISTED)).includes(start), {
        timeout: 10000,
        timeoutMsg: 'the owner does not list the new record',
      });
      await ownerEdit(app, h, start, `${start} (maître)`);
      // The phone's save must meet the owner's version on the server.
      await waitForServer(page, `${start} (maître)`);

      await page.getByTestId('bouton-enregistrer').click();
      const dialog = page.getByTestId('modal-conflits-sync');
      await dialog.waitFor();
      assert.match(await dialog.textContent(), /Conflit de synchronisation \(1 restant\)/);
      assert.match(await dialog.textContent(), /Conflit Wi-Fi \(HTTP 409\)/);
      if (choice === 'distant') {
        await phoneShots(page, 'team-conflict-phone');
        await page.setViewportSize({ width: 1280, height: 800 });
        await phoneShots(page, 'team-conflict-wide');
        await page.setViewportSize({ width: 390, height: 844 });
      }
      await page.getByTestId(button).click();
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
    const { port, invitations } = await team([JEAN]);
    const page = await signedInPhone(port, JEAN, invitations.jean);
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
    await page.getByTestId('ecran-rejoindre-equipe').waitFor({ timeout: 10000 });
    assert.equal(await page.getByTestId('erreur-rejoindre').textContent(), 'Session révoquée par le Propriétaire.');
    await page.screenshot({ path: path.join(artifacts, 'team-join-revoked-phone.png') });
  });

  test('the owner revokes an account: its phone leaves, and no sign-in lets it back', async () => {
    const { port, invitations } = await team([JEAN]);
    const page = await signedInPhone(port, JEAN, invitations.jean);
    await h.click('btn-toggle-compte-jean');
    await ownerMessage(app.browser, h, 'Accès de jean révoqué immédiatement.');
    assert.match(await h.text('compte-jean'), /Révoqué/);
    await page.getByTestId('ecran-rejoindre-equipe').waitFor({ timeout: 15000 });
    assert.equal(await page.getByTestId('erreur-rejoindre').textContent(), 'Session révoquée par le Propriétaire.');
    await page.getByTestId('onglet-connexion-directe').click();
    await page.getByTestId('wifi-login-identifiant').fill(JEAN.id);
    await page.getByTestId('wifi-login-mdp').fill(JEAN.newPassword);
    await page.getByTestId('wifi-login-pin').fill(JEAN.newPin);
    await page.getByTestId('btn-connexion-collaborateur-wifi').click();
    await page.getByTestId('erreur-rejoindre').filter({ hasText: 'Ce compte a été révoqué par le Propriétaire.' }).waitFor({ timeout: 15000 });
    assert.equal(await page.getByTestId('banniere-wifi-secondaire').count(), 0);
  });

  test("an operator is offered no deletion, and the server refuses one sent under the operator's session", async () => {
    const { port, invitations } = await team([JEAN], [KONE]);
    const page = await signedInPhone(port, JEAN, invitations.jean);
    await phoneListShows(page, KONE.code_soin);
    await page.locator('[data-testid="liste-module1"] tbody tr', { hasText: KONE.code_soin }).getByTestId('btn-actions-ligne-module1').click();
    const actions = page.getByTestId('menu-actions-ligne-module1');
    await actions.getByTestId('modifier-ligne-module1').waitFor();
    assert.equal(await actions.getByText('Supprimer').count(), 0);
    await page.getByTestId('btn-fermer-actions-ligne').click();
    const answer = await page.evaluate(async (id) => {
      const response = await fetch('/api/wifi/mutate', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${sessionStorage.getItem('kuvela-wifi-secondary-token')}` },
        body: JSON.stringify({ op_uuid: 'op-suppression-operateur', type: 'delete', table: 'consultations_soins', id }),
      });
      return { status: response.status, body: await response.json() };
    }, KONE.id);
    assert.deepEqual(answer, { status: 403, body: { ok: false, erreur: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' } });
    // Two exchanges later the record is still the owner's and still on the phone.
    await app.browser.pause(4500);
    assert.equal((await savedOnOwner(h, KONE.patient_nom)).length, 1);
    await phoneListShows(page, KONE.code_soin);
  });

  test('the owner checks a code by hand; that code, used, and a code past its 15 minutes are refused to a phone', async () => {
    const { port, invitations } = await team([JEAN, PAUL]);
    await h.type('input-rejoindre-code', invitations.jean.code);
    await h.click('btn-valider-code');
    await ownerMessage(
      app.browser,
      h,
      `Invitation ${invitations.jean.code} vérifiée et validée pour ${JEAN.name} (jean). Ce collaborateur peut se connecter.`,
    );
    // Checked again by hand, it is already used.
    await h.type('input-rejoindre-code', invitations.jean.code);
    await h.click('btn-valider-code');
    await ownerMessage(app.browser, h, 'Cette invitation a déjà été utilisée.');

    // Paul's invitation ends now: its expiry moves into the past in the owner's store, and
    // the owner's next change carries the list to the server.
    await app.browser.executeAsync((code, done) => {
      const open = indexedDB.open('kuvela_com_kuvela_centre_soins');
      open.onsuccess = () => {
        const tx = open.result.transaction('meta', 'readwrite');
        const store = tx.objectStore('meta');
        store.get('invitations_equipe').onsuccess = (event) => {
          const row = event.target.result;
          const past = Date.now() - 60000;
          row.valeur = row.valeur.map((i) => (i.code === code ? { ...i, expire_le: new Date(past).toISOString(), expire_le_ms: past } : i));
          store.put(row);
        };
        tx.oncomplete = () => done(true);
      };
    }, invitations.paul.code);
    await h.click('btn-toggle-compte-jean');
    await ownerMessage(app.browser, h, 'Accès de jean révoqué immédiatement.');

    const phone = await newPhone();
    for (const [code, refusal] of [
      [invitations.jean.code, 'Cette invitation a déjà été utilisée.'],
      [invitations.paul.code, 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.'],
    ]) {
      const page = await phone.open(port, `/rejoindre-equipe?invite=${code}`);
      await page.getByTestId('btn-verifier-invitation-wifi').click();
      await page.getByTestId('erreur-rejoindre').filter({ hasText: refusal }).waitFor({ timeout: 15000 });
      assert.equal(await page.getByTestId('bloc-personnalisation-premier-acces').count(), 0);
    }
  });

  test("the owner's window ends with a phone's change not yet pulled: the change is applied once after the restart", async () => {
    const second = await startApp({ width: 1280, height: 900, keepHome: true });
    const shared = { app, h };
    app = second;
    h = ownerHelpers(second.browser);
    try {
      await h.waitFor('champ-identifiant');
      const { port, invitations } = await team([JEAN]);
      const page = await signedInPhone(port, JEAN, invitations.jean);
      // The owner's page is held busy from half a second on (the driver's answer must leave
      // first), so no exchange pulls the change before the window ends.
      await second.browser.execute(() => setTimeout(() => {
        for (const end = Date.now() + 20000; Date.now() < end; );
      }, 500));
      await new Promise((resolve) => setTimeout(resolve, 1500));
      const accepted = await page.evaluate(async () => {
        const response = await fetch('/api/wifi/mutate', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${sessionStorage.getItem('kuvela-wifi-secondary-token')}` },
          body: JSON.stringify({
            op_uuid: 'op-avant-fermeture',
            type: 'upsert',
            table: 'consultations_soins',
            record: { id: 'avant-fermeture', patient_nom: 'Avant la fermeture', statut: 'Traité' },
          }),
        });
        return response.status;
      });
      assert.equal(accepted, 200);
      const application = execFileSync('ps', ['-o', 'pid=', '--ppid', String(second.driverPid)]).toString().trim().split(/\s+/).filter(Boolean);
      assert.equal(application.length, 1, 'the application runs as the one child of its driver');
      process.kill(Number(application[0]), 'SIGKILL');
      await second.stop();

      app = await startApp({ width: 1280, height: 900, home: second.home });
      h = ownerHelpers(app.browser);
      await h.type('login-pin', OWNER_PIN);
      await h.click('bouton-deverrouiller');
      await h.click('nav-equipe');
      await h.waitFor('ecran-equipe');
      await toggleServer();
      await ownerMessage(app.browser, h, 'Partage Wi-Fi local actif sur ');
      await app.browser.waitUntil(async () => (await savedOnOwner(h, 'Avant la fermeture')).length === 1, {
        timeout: 15000,
        timeoutMsg: 'the change accepted before the window ended never reached the owner',
      });
      const entries = (await h.store('journal')).filter((e) => e.cible === `${SOINS}:avant-fermeture`);
      assert.deepEqual(entries.map((e) => `${e.utilisateur} ${e.action}`), ['jean CREATION']);
    } finally {
      await app.stop();
      ({ app, h } = shared);
    }
  });
});
