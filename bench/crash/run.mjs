// Kills the desktop application while records are saved through its window,
// restarts it on the same profile and checks the store after every kill.
import { readdir, readFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { startApp } from '../../e2e/lib/app.mjs';

const MODE = process.argv[2] === 'webkit' ? 'webkit' : 'host';
const KILLS = Number(process.argv[3] ?? 20);
const PIN = '482916';
const TABLE = 'consultations_soins';
// A save or a restart on a busy machine can take far longer than on an idle one.
const WAIT_MS = 120000;

/** Every descendant of the given process (the driver starts the application, which starts WebKit). */
async function descendants(rootPid) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // ended meanwhile
    }
  }
  const found = [];
  const walk = (pid) => {
    for (const [child, parent] of parents) if (parent === pid) found.push(child), walk(child);
  };
  walk(rootPid);
  return found;
}

async function commandOf(pid) {
  try {
    return (await readFile(`/proc/${pid}/cmdline`, 'utf8')).replaceAll('\0', ' ');
  } catch {
    return '';
  }
}

/** The processes the kill takes: the host, or every WebKit process, all at once. */
async function victims(driverPid) {
  const chosen = [];
  for (const pid of await descendants(driverPid)) {
    const command = await commandOf(pid);
    if (MODE === 'host' ? command.includes('kuvela-centre-soins') : /WebKit(Web|Network|GPU)?Process/.test(command)) {
      chosen.push(pid);
    }
  }
  return chosen;
}

function killAll(pids) {
  for (const pid of pids) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const randomInt = (min, max) => min + Math.floor(Math.random() * (max - min + 1));

function ui(browser) {
  const byTestId = (id) => browser.$(`[data-testid="${id}"]`);
  return {
    byTestId,
    async type(id, content) {
      const input = await byTestId(id);
      await input.waitForDisplayed({ timeout: WAIT_MS });
      await input.click();
      await browser.keys(['Control', 'a']);
      await browser.keys('Backspace');
      await input.addValue(content);
    },
    async click(id) {
      const element = await byTestId(id);
      await element.waitForClickable({ timeout: WAIT_MS });
      await element.click();
    },
  };
}

/** Everything the page's database holds for the check, read by the page itself. */
function readStore(browser) {
  return browser.executeAsync((table, done) => {
    const open = indexedDB.open('kuvela_com_kuvela_centre_soins');
    open.onerror = () => done({ failure: String(open.error) });
    open.onsuccess = async () => {
      const db = open.result;
      const all = (store) =>
        new Promise((resolve, reject) => {
          const request = db.transaction(store).objectStore(store).getAll();
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
      const records = await all(table);
      const journal = (await all('journal')).sort((a, b) =>
        a.horodatage !== b.horodatage ? (a.horodatage < b.horodatage ? -1 : 1) : a.id < b.id ? -1 : 1,
      );
      const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
      let expected = '0'.repeat(64);
      let chainIntact = true;
      for (const e of journal) {
        const sealed = `${e.hash_precedent}|${e.horodatage}|${e.utilisateur}|${e.action}|${e.cible}|${e.details}`;
        const seal = hex(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(sealed)));
        if (e.hash_precedent !== expected || seal !== e.hash_courant) {
          chainIntact = false;
          break;
        }
        expected = e.hash_courant;
      }
      done({ records, targets: journal.filter((e) => e.action === 'CREATION').map((e) => e.cible), chainIntact });
    };
  }, TABLE);
}

async function openApp(home) {
  const app = await startApp({ width: 1366, height: 768, home, keepHome: true });
  const page = ui(app.browser);
  if (home === undefined) {
    await page.type('champ-identifiant', 'infirmier.chef');
    await page.type('champ-pin', PIN);
    await page.click('bouton-creer-proprietaire');
  } else {
    await page.type('login-pin', PIN);
    await page.click('bouton-deverrouiller');
  }
  await page.click('nav-module1');
  await (await page.byTestId('module-module1')).waitForDisplayed({ timeout: WAIT_MS });
  return { app, page };
}

/** Opens the new-record form and reports the name it offers (a restored draft), if any. */
async function openForm(page) {
  await page.click('ajouter-module1');
  const name = await page.byTestId('champ-patient_nom');
  await name.waitForDisplayed({ timeout: WAIT_MS });
  return name.getValue();
}

async function fill(page, name) {
  await page.type('champ-patient_nom', name);
  await page.type('champ-age_patient', '29');
  await page.type('champ-soignant_nom', 'IDE Kala');
  await page.type('champ-montant_attendu', '3500');
  await page.type('champ-montant_verse', '2000');
}

const confirmed = new Set();
const totals = { kills: 0, saves: 0, lost: 0, halfWritten: 0, duplicated: 0, draftsOfStored: 0, chainBroken: 0 };
let home;
let counter = 0;

console.log(`crash run: mode ${MODE}, ${KILLS} kills`);
for (let cycle = 1; cycle <= KILLS; cycle++) {
  const { app, page } = await openApp(home);
  home = app.home;

  // What the previous kill left: every confirmed save, whole, once, with its journal entry.
  const store = await readStore(app.browser);
  const names = store.records.map((r) => r.patient_nom);
  const stored = new Set(names);
  const lost = [...confirmed].filter((n) => !stored.has(n)).length;
  const missingEntry = store.records.filter((r) => !store.targets.includes(`${TABLE}:${r.id}`)).length;
  const halfWritten =
    missingEntry +
    store.records.filter((r) => !r.id || !r.op_uuid || !r.version_enregistrement || !r.modifie_le || r.age_patient !== 29)
      .length;
  const duplicated = names.length - stored.size;
  const offered = await openForm(page);
  const draftOfStored = offered !== '' && stored.has(offered) ? 1 : 0;
  totals.lost += lost;
  totals.halfWritten += halfWritten;
  totals.duplicated += duplicated;
  totals.draftsOfStored += draftOfStored;
  totals.chainBroken += store.chainIntact ? 0 : 1;
  console.log(
    `restart ${cycle}: ${store.records.length} records, lost ${lost}, half written ${halfWritten}, ` +
      `duplicated ${duplicated}, draft of a stored record offered ${draftOfStored}, chain ${store.chainIntact ? 'intact' : 'BROKEN'}`,
  );

  // Saves, then a kill at a random moment of the last one.
  const saves = randomInt(3, 15);
  for (let i = 0; i < saves; i++) {
    if (i > 0) await openForm(page);
    const name = `Crash ${MODE} ${++counter}`;
    await fill(page, name);
    await page.click('bouton-enregistrer');
    if (i === saves - 1) break;
    const message = await page.byTestId('message-info-module');
    // The generated number can match an earlier record's: the form asks to save again to keep it.
    const sameNumber = await app.browser
      .waitUntil(async () => (await message.isDisplayed()) || (await app.browser.execute(() => document.body.textContent.includes('Enregistrez à nouveau pour le garder'))), { timeout: WAIT_MS })
      .then(() => message.isDisplayed().then((shown) => !shown), () => false);
    if (sameNumber) await page.click('bouton-enregistrer');
    await message.waitForDisplayed({ timeout: WAIT_MS }).catch(async (error) => {
      const shot = path.join(os.tmpdir(), `crash-${MODE}-unconfirmed-${counter}.png`);
      await app.browser.saveScreenshot(shot);
      const alerts = await app.browser.execute(() =>
        [...document.querySelectorAll('[role="alert"], [role="status"]')].map((e) => e.textContent).join(' | '),
      );
      throw new Error(`save ${name} not confirmed (${alerts}); screen in ${shot}`, { cause: error });
    });
    if (!(await message.getText()).startsWith('Enregistrement créé avec succès.')) {
      throw new Error(`save ${name} not confirmed: ${await message.getText()}`);
    }
    confirmed.add(name);
    totals.saves++;
  }
  await pause(randomInt(0, 400));
  killAll(await victims(app.driverPid));
  totals.kills++;
  await app.stop();
}

const { app } = await openApp(home);
const last = await readStore(app.browser);
const lastStored = new Set(last.records.map((r) => r.patient_nom));
totals.lost += [...confirmed].filter((n) => !lastStored.has(n)).length;
totals.chainBroken += last.chainIntact ? 0 : 1;
await app.stop();

console.log(
  `kills ${totals.kills}, confirmed saves ${totals.saves}, lost ${totals.lost}, half written ${totals.halfWritten}, ` +
    `duplicated ${totals.duplicated}, drafts of stored records offered ${totals.draftsOfStored}, broken chains ${totals.chainBroken}`,
);
