// Measuring page: the driver calls these through `window.storeBench`.
import { STORE_LAYOUT } from '../../web/src/core/db';
import {
  appendAuditEntry,
  GENESIS_HASH,
  deriveSecretHash,
  getDatabase,
  inTransaction,
  JOURNAL_STORE,
  META_STORE,
  randomUuid,
  verifyAuditChain,
  writeRecord,
} from '../../web/src/core';

const TABLE = 'consultations_soins';

function consultation(i: number) {
  return {
    code_soin: `CON-2026-${String(i % 10000).padStart(4, '0')}`,
    date_soin: '29/11/2026',
    patient_nom: `Patient ${i}`,
    age_patient: 20 + (i % 60),
    motif_acte: 'Consultation paludisme',
    soignant_nom: 'Infirmier de garde',
    montant_attendu: 1500,
    montant_verse: 1000,
    reste_a_payer: 500,
    statut: 'Validée',
    observations: 'Traitement antipaludéen remis, revoir dans 3 jours si la fièvre persiste.',
  };
}

/** Sequential writes from record `first` on, each awaited as a form save would be; the seconds taken. */
async function writes(first: number, count: number): Promise<number> {
  const start = performance.now();
  for (let i = first; i < first + count; i++) await writeRecord(TABLE, consultation(i), 'admin');
  return (performance.now() - start) / 1000;
}

const scratchDatabases = new Map<string, Promise<IDBDatabase>>();

/**
 * A scratch database, so the measured store stays as the application would
 * leave it: with the application's stores and indexes ("layout"), or with the
 * same stores and no index at all ("plain").
 */
function scratchDatabase(kind: 'layout' | 'plain'): Promise<IDBDatabase> {
  let db = scratchDatabases.get(kind);
  if (!db) {
    db = new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open(`bench_bare_${kind}`, 1);
      request.onupgradeneeded = () => {
        for (const layout of STORE_LAYOUT) {
          const store = request.result.createObjectStore(layout.name, { keyPath: layout.keyPath });
          if (kind === 'layout') for (const index of layout.indexes) store.createIndex(index, index);
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    scratchDatabases.set(kind, db);
  }
  return db;
}

type Bare = 'plain' | 'layout' | 'read-first';

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

/**
 * The floor under `writeRecord`: one transaction putting a record, a journal
 * entry and a meta value shaped as the store writes them, with nothing
 * computed; the seconds taken. "read-first" waits for one read (the record's
 * id) before writing, as any write that depends on what is stored must.
 */
async function bareTransactions(kind: Bare, first: number, count: number): Promise<number> {
  const db = await scratchDatabase(kind === 'plain' ? 'plain' : 'layout');
  const start = performance.now();
  for (let i = first; i < first + count; i++) {
    const tx = db.transaction([TABLE, JOURNAL_STORE, META_STORE], 'readwrite');
    const committed = new Promise<void>((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    });
    const id = randomUuid();
    if (kind === 'read-first') await request(tx.objectStore(TABLE).get(id));
    const now = new Date().toISOString();
    tx.objectStore(TABLE).put({
      ...consultation(i),
      id,
      op_uuid: randomUuid(),
      version_enregistrement: 1,
      cree_le: now,
      modifie_le: now,
      est_formation: false,
    });
    tx.objectStore(JOURNAL_STORE).add({
      id: randomUuid(),
      horodatage: now,
      utilisateur: 'admin',
      action: 'CREATION',
      cible: `${TABLE}:${id}`,
      details: 'version=1',
      hash_precedent: GENESIS_HASH,
      hash_courant: GENESIS_HASH,
    });
    tx.objectStore(META_STORE).put({ cle: 'compteur', valeur: i });
    tx.commit();
    await committed;
  }
  return (performance.now() - start) / 1000;
}

/** Stores `count` deletion markers of other records, as a centre that deleted that many would hold. */
async function storeDeletionMarkers(count: number): Promise<void> {
  const markers = Array.from({ length: count }, () => ({
    table: TABLE,
    id: randomUuid(),
    deleted_at: new Date().toISOString(),
    deleted_by: 'admin',
  }));
  await inTransaction([META_STORE], async (tx) => {
    await tx.objectStore(META_STORE).put({ cle: 'tombstones_sync', valeur: markers });
  });
}

/** Adds stand-alone-shaped entries, a thousand per transaction, until the journal holds `total`. */
async function growJournal(total: number): Promise<void> {
  for (;;) {
    const missing = await inTransaction([JOURNAL_STORE], async (tx) => {
      const left = total - (await tx.objectStore(JOURNAL_STORE).count());
      for (let i = 0; i < Math.min(left, 1000); i++) {
        await appendAuditEntry('admin', 'MODIFICATION', `${TABLE}:bench-${i}`, `version=${i}`, tx);
      }
      return left;
    });
    if (missing <= 1000) return;
  }
}

/** The floor under the check: reading every journal entry, nothing hashed. */
async function readJournal(): Promise<number> {
  const db = await getDatabase();
  const start = performance.now();
  await db.getAll(JOURNAL_STORE);
  return (performance.now() - start) / 1000;
}

async function verify(): Promise<{ seconds: number; intact: boolean; total: number }> {
  const start = performance.now();
  const result = await verifyAuditChain();
  return { seconds: (performance.now() - start) / 1000, intact: result.intact, total: result.total };
}

/**
 * A PIN and a password hashed at once as on a plain-http page (no WebCrypto):
 * the time taken, the longest the page went without running a timer, and
 * whether the worker's hashes match WebCrypto's.
 */
async function secretHashWithoutWebCrypto(): Promise<{
  seconds: number;
  longestStallMs: number;
  matches: boolean;
}> {
  const salt = 'a1b2c3d4e5f60718293a4b5c6d7e8f90';
  const expected = await Promise.all([deriveSecretHash('123456', salt), deriveSecretHash('motdepasse', salt)]);
  Object.defineProperty(crypto, 'subtle', { value: undefined, configurable: true });
  let last = performance.now();
  let longestStallMs = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longestStallMs = Math.max(longestStallMs, now - last);
    last = now;
  }, 10);
  const start = performance.now();
  const hashes = await Promise.all([deriveSecretHash('123456', salt), deriveSecretHash('motdepasse', salt)]);
  const seconds = (performance.now() - start) / 1000;
  clearInterval(timer);
  delete (crypto as { subtle?: unknown }).subtle;
  return { seconds, longestStallMs, matches: hashes.join() === expected.join() };
}

Object.assign(window, { storeBench: { bareTransactions, writes, storeDeletionMarkers, growJournal, readJournal, verify, secretHashWithoutWebCrypto } });
