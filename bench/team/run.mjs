// The team at work on a busy centre's data: the owner's desktop window and two phones.
import { startApp } from '../../e2e/lib/app.mjs';
import { startPhone } from '../../e2e/lib/phone.mjs';

const CONSULTATIONS = 10000;
const QUEUED = 500;
const OWNER_PIN = '246810';
const IDLE_MS = 60000;

// The page takes its timing entries off the timeline as soon as they are laid: an observer sees them.
const OBSERVE_DURATIONS = (name) => {
  window.kuvelaBenchDurations = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntriesByName(name)) window.kuvelaBenchDurations.push(entry.duration);
  }).observe({ type: 'measure' });
};
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;
const ms = (value) => `${Math.round(value)} ms`;
const sleep = (delay) => new Promise((resolve) => setTimeout(resolve, delay));

function consultation(i, now) {
  return {
    id: `bench-${i}`,
    op_uuid: `op-bench-${i}`,
    version_enregistrement: 1,
    cree_le: now,
    modifie_le: now,
    est_exemple: false,
    est_formation: false,
    code_soin: `CON-2026-${String(i).padStart(5, '0')}`,
    date_soin: `${String((i % 28) + 1).padStart(2, '0')}/11/2026`,
    patient_nom: `Patient ${i} Mabiala Nkounkou`,
    age_patient: 20 + (i % 60),
    motif_acte: 'Consultation paludisme',
    soignant_nom: 'IDE Kala',
    montant_attendu: 3500,
    montant_verse: 2000 + (i % 4) * 500,
    reste_a_payer: 1500 - (i % 4) * 500,
    statut: 'Traité',
    notes: 'Température 38,5 °C, test rapide positif, traitement ACT prescrit, contrôle dans trois jours.',
  };
}

function seedOwner(browser) {
  const now = new Date().toISOString();
  const records = Array.from({ length: CONSULTATIONS }, (_, i) => consultation(i, now));
  return browser.executeAsync((rows, done) => {
    const open = indexedDB.open('kuvela_com_kuvela_centre_soins');
    open.onsuccess = () => {
      const tx = open.result.transaction('consultations_soins', 'readwrite');
      for (const row of rows) tx.objectStore('consultations_soins').put(row);
      tx.oncomplete = () => {
        open.result.close();
        done('ok');
      };
      tx.onerror = () => done(String(tx.error));
    };
  }, records);
}

const SLOW_CPU = 6;

/** Notes whether the sign-in's progress was ever on screen. */
const PROGRESS_MONITOR = () => {
  window.kuvelaProgressSeen = false;
  const observer = new MutationObserver(() => {
    if (document.querySelector('[data-testid="progression-connexion"]')) {
      window.kuvelaProgressSeen = true;
      observer.disconnect();
    }
  });
  observer.observe(document.body, { childList: true, subtree: true });
};

const $ = (browser, id) => browser.$(`[data-testid="${id}"]`);

async function ownerClick(browser, id) {
  const el = await $(browser, id);
  await el.waitForClickable({ timeout: 60000 });
  await el.click();
}

async function ownerType(browser, id, value) {
  const el = await $(browser, id);
  await el.waitForExist({ timeout: 60000 });
  await el.setValue(value);
}

async function ownerMessage(browser, start) {
  await browser.waitUntil(async () => (await (await $(browser, 'message-equipe')).getText().catch(() => '')).startsWith(start), {
    timeout: 60000,
  });
  return (await $(browser, 'message-equipe')).getText();
}

/** Records the longest gap between 10 ms timers: the page's longest main-thread stall. */
const STALL_MONITOR = () => {
  window.kuvelaStall = { last: performance.now(), max: 0 };
  window.kuvelaStallTimer = setInterval(() => {
    const now = performance.now();
    window.kuvelaStall.max = Math.max(window.kuvelaStall.max, now - window.kuvelaStall.last - 10);
    window.kuvelaStall.last = now;
  }, 10);
};
const STALL_READ = () => {
  clearInterval(window.kuvelaStallTimer);
  return window.kuvelaStall.max;
};

/** A phone's save of a new consultation, posted as its page posts one. */
const postConsultation = (id) =>
  fetch('/api/wifi/mutate', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${sessionStorage.getItem('kuvela-wifi-secondary-token')}` },
    body: JSON.stringify({ op_uuid: `op-${id}`, type: 'upsert', table: 'consultations_soins', record: { id, patient_nom: `Cycle ${id}`, statut: 'Traité' } }),
  }).then((answer) => answer.status);

async function joinPhone(phone, port, code, identifiant) {
  const page = await phone.open(port, `/rejoindre-equipe?invite=${code}`);
  await page.getByTestId('btn-verifier-invitation-wifi').click();
  await page.getByTestId('info-rejoindre').waitFor({ timeout: 60000 });
  await page.getByTestId('wifi-login-mdp').fill('initial1');
  await page.getByTestId('wifi-login-pin').fill('111111');
  await page.getByTestId('wifi-new-mdp').fill(`${identifiant}-perso`);
  await page.getByTestId('wifi-new-mdp-confirm').fill(`${identifiant}-perso`);
  await page.getByTestId('wifi-new-pin').fill('135790');
  await page.getByTestId('wifi-new-pin-confirm').fill('135790');
  await page.getByTestId('btn-connexion-collaborateur-wifi').click();
  await page.getByTestId('banniere-wifi-secondaire').waitFor({ timeout: 120000 });
  return page;
}

const app = await startApp({ width: 1366, height: 900 });
const phones = [];
try {
  const b = app.browser;
  await ownerType(b, 'champ-pin', OWNER_PIN);
  await ownerClick(b, 'bouton-creer-proprietaire');
  await (await $(b, 'ecran-accueil')).waitForExist({ timeout: 60000 });
  const seeded = await seedOwner(b);
  if (seeded !== 'ok') throw new Error(`seeding failed: ${seeded}`);

  await ownerClick(b, 'nav-equipe');
  const codes = {};
  for (const id of ['jean', 'paul']) {
    await ownerType(b, 'collab-nom', `Bench ${id}`);
    await ownerType(b, 'collab-id', id);
    await ownerType(b, 'collab-pin', '111111');
    await ownerType(b, 'collab-mdp', 'initial1');
    await ownerClick(b, 'btn-creer-collab');
    const shownCode = async () => (await (await $(b, 'code-invitation-genere')).getText().catch(() => '')) || '';
    await b.waitUntil(async () => {
      const code = await shownCode();
      return code !== '' && !Object.values(codes).includes(code);
    }, { timeout: 60000 });
    codes[id] = await shownCode();
  }
  await ownerClick(b, 'btn-toggle-wifi');
  const started = await ownerMessage(b, 'Partage Wi-Fi local actif sur ');
  const port = Number(/:(\d+)\. /.exec(started)[1]);

  for (const id of ['jean', 'paul']) {
    const phone = await startPhone();
    phones.push(phone);
    phone.page.setDefaultTimeout(120000);
    await joinPhone(phone, port, codes[id], id);
  }
  const [jean, paul] = phones.map((p) => p.page);

  // Owner's cycle with two phones refreshing, one of them saving a consultation every 5 s:
  // each save is pulled, stored and published again by the owner.
  await b.execute(OBSERVE_DURATIONS, 'kuvela-echange-equipe');
  await b.execute(STALL_MONITOR);
  for (let i = 0; i < 4; i++) {
    await jean.evaluate(postConsultation, `bench-cycle-${Date.now()}-${i}`);
    await sleep(5000);
  }
  const ownerStall = await b.execute(STALL_READ);
  const cycles = await b.execute(() => window.kuvelaBenchDurations);

  // A phone's refresh: the time to fetch and apply a changed snapshot. The other phone
  // saves every 5 s, so that there is a changed snapshot to fetch.
  await jean.evaluate(OBSERVE_DURATIONS, 'kuvela-rafraichissement-equipe');
  await jean.evaluate(STALL_MONITOR);
  for (let i = 0; i < 4; i++) {
    await paul.evaluate(postConsultation, `bench-refresh-${Date.now()}-${i}`);
    await sleep(5000);
  }
  const phoneStall = await jean.evaluate(STALL_READ);
  const refreshes = await jean.evaluate(() => window.kuvelaBenchDurations);

  // Bytes a phone receives in an idle minute, as the page refreshes now. The last save
  // above is first pulled, published and fetched by every phone, or the minute would
  // count that one changed snapshot.
  await sleep(15000);
  const cdp = await paul.context().newCDPSession(paul);
  await cdp.send('Network.enable');
  let idleBytes = 0;
  cdp.on('Network.loadingFinished', (event) => {
    idleBytes += event.encodedDataLength;
  });
  await sleep(IDLE_MS);
  await cdp.send('Network.disable');
  const full = await paul.evaluate(async () => {
    const answer = await fetch('/api/wifi/snapshot', {
      headers: { Authorization: `Bearer ${sessionStorage.getItem('kuvela-wifi-secondary-token')}` },
      cache: 'no-store',
    });
    return { bytes: (await answer.arrayBuffer()).byteLength, etag: answer.headers.get('ETag') };
  });
  const refreshesPerMinute = IDLE_MS / 4000;

  // 500 changes queued offline on a phone, sent when the page comes back.
  const batch = `bench-queue-${Date.now()}`;
  await jean.evaluate(
    ({ count, prefix }) => {
      const now = new Date().toISOString();
      const queue = Array.from({ length: count }, (_, i) => ({
        op_uuid: `${prefix}-op-${i}`,
        type: 'upsert',
        table: 'consultations_soins',
        record: { id: `${prefix}-${i}`, op_uuid: `${prefix}-op-${i}`, patient_nom: `Hors ligne ${i}`, statut: 'Traité' },
        cree_le: now,
      }));
      localStorage.setItem('kuvela-wifi-offline-queue', JSON.stringify(queue));
    },
    { count: QUEUED, prefix: batch },
  );
  const flushStart = Date.now();
  await jean.reload();
  const journalCount = () =>
    b.executeAsync((prefix, done) => {
      const open = indexedDB.open('kuvela_com_kuvela_centre_soins');
      open.onsuccess = () => {
        const all = open.result.transaction('journal').objectStore('journal').getAll();
        all.onsuccess = () => {
          const ids = all.result.filter((e) => e.cible.startsWith(`consultations_soins:${prefix}-`)).map((e) => e.cible);
          done({ entries: ids.length, distinct: new Set(ids).size });
          open.result.close();
        };
      };
    }, batch);
  await b.waitUntil(async () => (await journalCount()).distinct === QUEUED, { timeout: 300000, interval: 250 });
  const flushSeconds = (Date.now() - flushStart) / 1000;
  await sleep(10000);
  const applied = await journalCount();

  console.log(`team: ${CONSULTATIONS} consultations, owner and 2 phones over loopback`);
  console.log(
    `owner exchange cycle: median ${ms(median(cycles))}, max ${ms(Math.max(...cycles))} (${cycles.length} cycles in 20 s, a phone saving every 5 s); longest owner page stall ${ms(ownerStall)}`,
  );
  console.log(
    `phone refresh, fetch and apply a changed snapshot: median ${ms(median(refreshes))} (${refreshes.length} in 20 s); longest phone page stall ${ms(phoneStall)}`,
  );
  console.log(`snapshot answer: ${(full.bytes / 1e6).toFixed(2)} MB, ETag ${full.etag ? `sent (${full.etag})` : 'not sent by this server'}`);
  console.log(`phone idle minute, unconditional refresh: ${(full.bytes * refreshesPerMinute / 1e6).toFixed(1)} MB (${refreshesPerMinute} × the snapshot)`);
  console.log(`phone idle minute, as the page refreshes (If-None-Match when the server gives an ETag): ${(idleBytes / 1e6).toFixed(2)} MB measured`);
  console.log(
    `${QUEUED} offline changes: flushed and applied on the owner in ${flushSeconds.toFixed(1)} s; journal entries ${applied.entries} for ${applied.distinct} records (exactly once: ${applied.entries === QUEUED})`,
  );
  try {
    // A later sign-in on a slow phone: both hashes in workers, progress shown.
    // After minutes without a user action the page has already closed its session itself.
    paul.setDefaultTimeout(120000);
    const signOut = paul.getByTestId('btn-deconnexion-wifi');
    if (await signOut.isVisible()) await signOut.click();
    await paul.getByTestId('onglet-connexion-directe').click();
    await paul.getByTestId('wifi-login-identifiant').fill('paul');
    await paul.getByTestId('wifi-login-mdp').fill('paul-perso');
    await paul.getByTestId('wifi-login-pin').fill('135790');
    // This Chromium slows only the page's own thread ("only supported for pages, not
    // workers"): the hashes' share is measured apart, so that the figure for a phone slowed
    // as a whole can be worked out from it.
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: SLOW_CPU });
    await paul.evaluate(OBSERVE_DURATIONS, 'kuvela-empreintes-connexion');
    await paul.evaluate(STALL_MONITOR);
    await paul.evaluate(PROGRESS_MONITOR);
    const signInStart = Date.now();
    await paul.getByTestId('btn-connexion-collaborateur-wifi').click();
    await paul.getByTestId('banniere-wifi-secondaire').waitFor({ timeout: 120000 });
    const signInSeconds = (Date.now() - signInStart) / 1000;
    const signInStall = await paul.evaluate(STALL_READ);
    const progressShown = await paul.evaluate(() => window.kuvelaProgressSeen);
    const hashing = await paul.evaluate(() => window.kuvelaBenchDurations[0] ?? NaN);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    const wholePhone = signInSeconds + ((SLOW_CPU - 1) * hashing) / 1000;

    console.log(
      `collaborator sign-in at ${SLOW_CPU}× CPU throttling of the page: ${signInSeconds.toFixed(2)} s; longest page stall ${ms(signInStall)}; progress shown: ${progressShown}`,
    );
    console.log(
      `  of which the two hashes in their workers (not slowed by this Chromium): ${ms(hashing)}; with the workers slowed ${SLOW_CPU}× too: about ${wholePhone.toFixed(2)} s`,
    );
  } catch (error) {
    console.log(`collaborator sign-in at ${SLOW_CPU}× CPU throttling: not measured (${error.message.split('\n')[0]})`);
  }
} finally {
  for (const phone of phones) await phone.stop();
  await app.invokeCommand('arreter_serveur_wifi', {}).catch(() => {});
  await app.stop();
}
