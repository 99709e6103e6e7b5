import 'fake-indexeddb/auto';
import { createCipheriv, createDecipheriv, pbkdf2Sync, randomBytes } from 'node:crypto';
import { beforeEach, describe, expect, it } from 'vitest';
import {
  backupPayloadBytes,
  buildBackupPayload,
  decryptBackup,
  encryptBackup,
  envelopePieces,
  envelopeText,
  type BackupEnvelope,
} from './backup';
import { backupPieces, openBackupAside, openBackupFile } from './backupWork';
import { MODULES } from './catalogue';
import { getDatabase } from './db';
import { restoreStoreData, writeRecord } from './store';
import { journalEntries, resetDatabase } from './testSupport';

const PASS = 'phrase-très-secrète';
const FAST = 1000;

beforeEach(resetDatabase);

/** Everything the five module tables hold, for before/after comparisons. */
async function storeContent(): Promise<unknown[][]> {
  const db = await getDatabase();
  return Promise.all(MODULES.map((m) => db.getAll(m.table)));
}

/** What Node's own crypto makes of an envelope: an implementation independent of the page's. */
function nodeDecrypt(envelope: BackupEnvelope, passphrase: string): unknown {
  const key = pbkdf2Sync(passphrase, Buffer.from(envelope.sel), envelope.iterations, 32, 'sha256');
  const data = Buffer.from(envelope.donnees);
  const decipher = createDecipheriv('aes-256-gcm', key, Buffer.from(envelope.iv));
  decipher.setAuthTag(data.subarray(data.length - 16));
  const plain = Buffer.concat([decipher.update(data.subarray(0, data.length - 16)), decipher.final()]);
  return JSON.parse(plain.toString('utf8'));
}

function nodeEncrypt(payload: unknown, passphrase: string, iterations: number): string {
  const sel = randomBytes(16);
  const iv = randomBytes(12);
  const key = pbkdf2Sync(passphrase, sel, iterations, 32, 'sha256');
  const cipher = createCipheriv('aes-256-gcm', key, iv);
  const body = Buffer.concat([cipher.update(JSON.stringify(payload), 'utf8'), cipher.final(), cipher.getAuthTag()]);
  const envelope = {
    version: 1,
    algorithme: 'AES-256-GCM',
    kdf: 'PBKDF2-SHA-256',
    iterations,
    sel: [...sel],
    iv: [...iv],
    donnees: [...body],
  };
  return JSON.stringify(envelope, null, 2);
}

describe('encrypted backups', () => {
  it('writes a file that a standard implementation decrypts, with the payload in order', async () => {
    await writeRecord(MODULES[0]!.table, { patient_nom: 'Aïcha N’Goma' }, 'proprietaire');
    const payload = await buildBackupPayload({ nomOrganisme: 'CSI Moungali' }, new Date('2026-11-29T08:15:30.123Z'));
    const envelope = await encryptBackup(payload, PASS);
    expect(envelope.iterations).toBe(600000);
    expect([envelope.sel.length, envelope.iv.length]).toEqual([16, 12]);
    const text = envelopeText(envelope);
    expect(text).toBe(JSON.stringify(envelope, null, 2));
    const opened = nodeDecrypt(JSON.parse(text) as BackupEnvelope, PASS) as object;
    expect(Object.keys(opened)).toEqual(['application', 'exporte_le', 'structure', ...MODULES.map((m) => m.table)]);
    expect(opened).toEqual(payload);
  }, 60_000);

  it('restores a file written by a standard implementation', async () => {
    const table = MODULES[1]!.table;
    const row = { id: 'r-1', op_uuid: 'o', version_enregistrement: 2, cree_le: 'x', modifie_le: 'x', est_formation: false };
    const text = nodeEncrypt({ application: 'com.kuvela.centre_soins', structure: { nomOrganisme: 'Autre' }, [table]: [row] }, PASS, FAST);
    const opened = await openBackupAside(new Blob([text]), PASS);
    expect(opened.summary).toMatchObject({ organisation: 'Autre', fiches: [{ table, n: 1 }] });
    expect(await (await getDatabase()).get(table, 'r-1')).toBeUndefined();
    expect(await opened.restore('proprietaire')).toMatchObject({ tables: 1, lignes: 1 });
    expect(await (await getDatabase()).get(table, 'r-1')).toEqual(row);
  });

  it.each([
    ['empty data list', 0, 7],
    ['one piece', 5, 7],
    ['pieces end exactly on the list', 14, 7],
    ['a short last piece', 15, 7],
    ['one number per piece', 3, 1],
  ])('writes its text in pieces that join into the standard indented JSON: %s', (_, length, perPiece) => {
    const envelope = {
      version: 1 as const,
      algorithme: 'AES-256-GCM' as const,
      kdf: 'PBKDF2-SHA-256' as const,
      iterations: 600000,
      sel: [0, 255, 16],
      iv: [],
      donnees: Array.from({ length }, (_, i) => (i * 37) % 256),
    };
    const pieces = [...envelopePieces({ ...envelope, donnees: Uint8Array.from(envelope.donnees) }, perPiece)];
    expect(Buffer.concat(pieces).toString('latin1')).toBe(JSON.stringify(envelope, null, 2));
    expect(pieces).toHaveLength(2 + Math.ceil(length / perPiece));
  });

  it('exports pieces that make a file a standard implementation decrypts and the restore opens', async () => {
    await writeRecord(MODULES[2]!.table, { libelle: 'Amoxicilline 500 mg' }, 'proprietaire');
    const now = new Date('2026-12-01T10:00:00.000Z');
    const progress: number[][] = [];
    const pieces: Uint8Array[] = [];
    for await (const piece of backupPieces(PASS, { nomOrganisme: 'CSI Talangaï' }, now, (d, t) => progress.push([d, t]))) {
      pieces.push(piece);
    }
    const text = Buffer.concat(pieces).toString('utf8');
    const expected = await buildBackupPayload({ nomOrganisme: 'CSI Talangaï' }, now);
    expect(nodeDecrypt(JSON.parse(text) as BackupEnvelope, PASS)).toEqual(expected);
    expect(await openBackupFile(new Blob([text]), PASS)).toEqual(expected);
    expect(progress.at(-1)).toEqual([pieces.length, pieces.length]);
  }, 60_000);

  it('refuses a passphrase under six characters before deriving anything', async () => {
    await expect(encryptBackup({}, '12345')).rejects.toThrow('La phrase de sauvegarde doit contenir au moins 6 caractères.');
  });

  it('reads a missing or zero iteration count as 600000', async () => {
    const envelope = await encryptBackup({ a: 1 }, PASS);
    for (const iterations of [undefined, 0]) {
      expect(await decryptBackup({ ...envelope, iterations }, PASS)).toEqual({ a: 1 });
    }
  }, 60_000);
});

describe('the payload text written batch by batch', () => {
  const row = (table: string, i: number) => ({
    id: `${table}-${String(i).padStart(5, '0')}`,
    version_enregistrement: 1 + (i % 3),
    patient_nom: i % 7 === 0 ? 'Aïcha « N’Goma » \\ "𝄞"\n' : `Patient ${i}`,
    montant: i % 5 === 0 ? null : i * 1.5,
    est_formation: i % 11 === 0,
  });
  it.each([
    ['no record anywhere', [0, 0, 0, 0, 0]],
    ['one record in one table', [1, 0, 0, 0, 0]],
    ['a table of exactly one read batch', [1000, 0, 3, 0, 0]],
    ['a batch and one more', [1001, 2, 0, 0, 1]],
    ['several batches in two tables', [2500, 0, 0, 1999, 0]],
  ])('is the compact JSON of the whole payload: %s', async (_, counts) => {
    const db = await getDatabase();
    const tx = db.transaction([...MODULES.map((m) => m.table)], 'readwrite');
    MODULES.forEach((m, t) => {
      for (let i = 0; i < counts[t]!; i++) void tx.objectStore(m.table).put(row(m.table, i));
    });
    await tx.done;
    const now = new Date('2026-12-14T09:30:00.000Z');
    const structure = { nomOrganisme: 'CSI « Moungali »', pays: { code: 'CG' } };
    const text = new TextDecoder().decode(await backupPayloadBytes(structure, now));
    expect(text).toBe(JSON.stringify(await buildBackupPayload(structure, now)));
  });
});

describe('a damaged or foreign backup changes nothing', () => {
  const flip = (list: number[], at: number) => list.map((n, i) => (i === at ? (n + 1) % 256 : n));
  const cases: [string, (text: string, e: BackupEnvelope) => string, string?][] = [
    ['wrong passphrase', (t) => t, 'autre-phrase'],
    ['one salt byte changed', (_, e) => JSON.stringify({ ...e, sel: flip(e.sel, 7) })],
    ['one IV byte changed', (_, e) => JSON.stringify({ ...e, iv: flip(e.iv, 0) })],
    ['iteration count changed', (_, e) => JSON.stringify({ ...e, iterations: e.iterations + 1 })],
    ['first data byte changed', (_, e) => JSON.stringify({ ...e, donnees: flip(e.donnees, 0) })],
    ['tag byte changed', (_, e) => JSON.stringify({ ...e, donnees: flip(e.donnees, e.donnees.length - 1) })],
    ['data byte out of range', (_, e) => JSON.stringify({ ...e, donnees: [300, ...e.donnees.slice(1)] })],
    ['absurd iteration count', (_, e) => JSON.stringify({ ...e, iterations: 1e12 })],
    ['truncated JSON', (t) => t.slice(0, t.length / 2)],
    ['an exchange package', () => JSON.stringify({ version_format: 1, tables: {}, tombstones: [] })],
    ['a JSON list', () => '[1,2,3]'],
    ['empty file', () => ''],
  ];

  it.each(cases)('%s', async (_, damage, passphrase = PASS) => {
    await writeRecord(MODULES[0]!.table, { patient_nom: 'Avant' }, 'proprietaire');
    const envelope = await encryptBackup(await buildBackupPayload({}), PASS, FAST);
    await writeRecord(MODULES[0]!.table, { patient_nom: 'Après' }, 'proprietaire');
    const before = [await storeContent(), (await journalEntries()).length];
    const attempt = async () => restoreStoreData(await openBackupFile(new Blob([damage(envelopeText(envelope), envelope)]), passphrase), 'proprietaire');
    await expect(attempt()).rejects.toThrow();
    expect([await storeContent(), (await journalEntries()).length]).toEqual(before);
  });
});
