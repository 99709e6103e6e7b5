import { MODULES } from './catalogue';
import { SECRET_HASH_ITERATIONS } from './crypto';
import { APPLICATION_PACKAGE_ID, forEachTableBatch, getDatabase, readModuleTables } from './db';
import { phase, phaseSync } from './phases';

/** The sealed file: key-derivation parameters and the AES-GCM output, bytes as number lists. */
export interface BackupEnvelope {
  version: 1;
  algorithme: 'AES-256-GCM';
  kdf: 'PBKDF2-SHA-256';
  iterations: number;
  sel: number[];
  iv: number[];
  donnees: number[];
}

/** The plain content of a backup: identification, the profile, then one list per module table. */
export type BackupPayload = { [member: string]: unknown };

/** A refusal of `encryptBackup` or `decryptBackup`, with a French message. */
export class BackupError extends Error {
  override name = 'BackupError';
}

export const MIN_PASSPHRASE_LENGTH = 6;
const SALT_BYTES = 16;
const IV_BYTES = 12;
// A file can name any iteration count; beyond this one the derivation would hold the
// window for minutes, and no file this application writes comes near it.
const MAX_ITERATIONS = 10_000_000;

const encoder = new TextEncoder();

async function deriveKey(
  passphrase: string,
  salt: Uint8Array<ArrayBuffer>,
  iterations: number,
  usage: KeyUsage,
): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey('raw', encoder.encode(passphrase), 'PBKDF2', false, [
    'deriveKey',
  ]);
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt, iterations },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    [usage],
  );
}

/** What `encryptBackup` produces, with the bytes still as byte arrays. */
export interface SealedBackup {
  iterations: number;
  sel: Uint8Array;
  iv: Uint8Array;
  donnees: Uint8Array;
}

/**
 * Seals a payload's compact JSON text, as UTF-8 bytes, with a key derived from
 * the passphrase. Given the text still to come, the derivation runs meanwhile.
 */
export async function sealBackup(
  plain: Uint8Array<ArrayBuffer> | Promise<Uint8Array<ArrayBuffer>>,
  passphrase: string,
  iterations = SECRET_HASH_ITERATIONS,
): Promise<SealedBackup> {
  if (passphrase.length < MIN_PASSPHRASE_LENGTH) {
    throw new BackupError('La phrase de sauvegarde doit contenir au moins 6 caractères.');
  }
  const sel = crypto.getRandomValues(new Uint8Array(SALT_BYTES));
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const [key, bytes] = await Promise.all([phase('derive key', () => deriveKey(passphrase, sel, iterations, 'encrypt')), plain]);
  const sealed = await phase('encrypt', () => crypto.subtle.encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, bytes));
  return { iterations, sel, iv, donnees: new Uint8Array(sealed) };
}

export async function encryptBackup(
  payload: BackupPayload,
  passphrase: string,
  iterations = SECRET_HASH_ITERATIONS,
): Promise<BackupEnvelope> {
  const plain = phaseSync('serialise', () => encoder.encode(JSON.stringify(payload)));
  const sealed = await sealBackup(plain, passphrase, iterations);
  return {
    version: 1,
    algorithme: 'AES-256-GCM',
    kdf: 'PBKDF2-SHA-256',
    iterations,
    sel: Array.from(sealed.sel),
    iv: Array.from(sealed.iv),
    donnees: Array.from(sealed.donnees),
  };
}

function bytesOf(value: unknown, member: string): Uint8Array<ArrayBuffer> {
  // A file reader may hand lists of bytes over as byte arrays already.
  if (value instanceof Uint8Array) return value as Uint8Array<ArrayBuffer>;
  if (!Array.isArray(value)) throw new BackupError(`Sauvegarde invalide : « ${member} » manque.`);
  const bytes = new Uint8Array(value.length);
  for (let i = 0; i < value.length; i++) {
    const n = value[i] as unknown;
    if (typeof n !== 'number' || !Number.isInteger(n) || n < 0 || n > 255) {
      throw new BackupError(`Sauvegarde invalide : « ${member} » contient autre chose que des octets.`);
    }
    bytes[i] = n;
  }
  return bytes;
}

function iterationsOf(value: unknown): number {
  if (value === undefined || value === null || value === 0) return SECRET_HASH_ITERATIONS;
  if (typeof value !== 'number' || !Number.isInteger(value) || value < 1 || value > MAX_ITERATIONS) {
    throw new BackupError('Sauvegarde invalide : nombre d’itérations impossible.');
  }
  return value;
}

/**
 * Opens an envelope read from a file. A wrong passphrase or any change to the salt,
 * the IV, the iteration count or the data fails the authentication and throws.
 */
export async function decryptBackup(envelope: unknown, passphrase: string): Promise<BackupPayload> {
  if (typeof envelope !== 'object' || envelope === null || Array.isArray(envelope)) {
    throw new BackupError('Ce fichier n’est pas une sauvegarde chiffrée.');
  }
  const e = envelope as { [member: string]: unknown };
  const sel = bytesOf(e.sel, 'sel');
  const iv = bytesOf(e.iv, 'iv');
  const donnees = bytesOf(e.donnees, 'donnees');
  if (iv.length === 0) throw new BackupError('Sauvegarde invalide : « iv » est vide.');
  const key = await phase('derive key', () => deriveKey(passphrase, sel, iterationsOf(e.iterations), 'decrypt'));
  let plain: ArrayBuffer;
  try {
    plain = await phase('decrypt', () => crypto.subtle.decrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, donnees));
  } catch {
    throw new BackupError('Phrase secrète incorrecte ou sauvegarde modifiée.');
  }
  const payload: unknown = phaseSync('parse payload', () => JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain)));
  if (typeof payload !== 'object' || payload === null || Array.isArray(payload)) {
    throw new BackupError('Sauvegarde invalide : contenu inattendu.');
  }
  return payload as BackupPayload;
}

/** Every record of the five module tables (samples and practice records included) and the profile. */
export async function buildBackupPayload(structure: object, now = new Date()): Promise<BackupPayload> {
  const tables = await phase('read stores', () => readModuleTables(MODULES.map((m) => m.table)));
  const payload: BackupPayload = {
    application: APPLICATION_PACKAGE_ID,
    exporte_le: now.toISOString(),
    structure,
  };
  MODULES.forEach((m, i) => {
    payload[m.table] = tables[i];
  });
  return payload;
}

/** Pieces of UTF-8 bytes joined into one array. */
function joined(pieces: readonly Uint8Array[]): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes;
}

/**
 * The compact JSON text of `buildBackupPayload`'s payload as UTF-8 bytes, the
 * same bytes, written as each batch of records is read: the records never all
 * live as objects at once. With every record of a large centre held, the
 * worker's collector went over them again and again, and each phase of the
 * export slowed as the centre grew.
 */
export async function backupPayloadBytes(structure: object, now = new Date()): Promise<Uint8Array<ArrayBuffer>> {
  const head = `{"application":${JSON.stringify(APPLICATION_PACKAGE_ID)},"exporte_le":${JSON.stringify(now.toISOString())},"structure":${JSON.stringify(structure)}`;
  const tables = MODULES.map((m) => m.table);
  const pieces = tables.map((table) => [encoder.encode(`,${JSON.stringify(table)}:[`)]);
  const started = tables.map(() => false);
  await phase('read stores', () =>
    forEachTableBatch(tables, (position, batch) => {
      if (batch.length === 0) return;
      const items = phaseSync('serialise', () => JSON.stringify(batch).slice(1, -1));
      pieces[position]!.push(encoder.encode(started[position] ? `,${items}` : items));
      started[position] = true;
    }),
  );
  return joined([encoder.encode(head), ...pieces.flatMap((table) => [...table, encoder.encode(']')]), encoder.encode('}')]);
}

export function backupFileName(now = new Date()): string {
  return `csc-sauvegarde-${now.getTime()}.kuvela.json`;
}

const INDENTED_BYTE = Array.from({ length: 256 }, (_, n) => `    ${n}`);
// Each data byte as the ASCII of its line, with the ",\n" that ends the line before it.
const NEXT_LINE_BYTES = INDENTED_BYTE.map((line) => encoder.encode(`,\n${line}`));
const LONGEST_LINE = 2 + 4 + 3;
/** Numbers of the data list per piece of file text: about 2 MB of text. */
export const BYTES_PER_PIECE = 1 << 18;

/** Lets the page paint and answer input between two slices of a long piece of work. */
export function pauseForPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

function indentedList(bytes: ArrayLike<number>): string {
  if (bytes.length === 0) return '[]';
  const lines = Array.from({ length: bytes.length }, (_, i) => INDENTED_BYTE[bytes[i]!]!);
  return `[\n${lines.join(',\n')}\n  ]`;
}

/** The data lines `start` to `end` as ASCII: written byte by byte, the text of a large centre takes a fraction of a second. */
function indentedLines(bytes: ArrayLike<number>, start: number, end: number): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array((end - start) * LONGEST_LINE);
  let at = 0;
  for (let i = start; i < end; i++) {
    const line = NEXT_LINE_BYTES[bytes[i]!]!;
    // The list's first line follows its opening bracket: a line break without a comma.
    for (let k = i === 0 ? 1 : 0; k < line.length; k++) out[at++] = line[k]!;
  }
  return out.subarray(0, at);
}

type EnvelopeBytes = Pick<SealedBackup, 'iterations'> & {
  sel: ArrayLike<number>;
  iv: ArrayLike<number>;
  donnees: ArrayLike<number>;
};

/**
 * The envelope as JSON indented by two spaces, the same text as
 * `JSON.stringify(envelope, null, 2)`, as ASCII bytes in pieces: the data list
 * of a large centre holds tens of millions of numbers, too many for one string.
 */
export function* envelopePieces(envelope: EnvelopeBytes, bytesPerPiece = BYTES_PER_PIECE): Generator<Uint8Array<ArrayBuffer>> {
  const { donnees } = envelope;
  yield encoder.encode(
    [
      '{',
      '  "version": 1,',
      '  "algorithme": "AES-256-GCM",',
      '  "kdf": "PBKDF2-SHA-256",',
      `  "iterations": ${envelope.iterations},`,
      `  "sel": ${indentedList(envelope.sel)},`,
      `  "iv": ${indentedList(envelope.iv)},`,
      `  "donnees": ${donnees.length === 0 ? '[]' : '['}`,
    ].join('\n'),
  );
  for (let start = 0; start < donnees.length; start += bytesPerPiece) {
    yield phaseSync('file text', () => indentedLines(donnees, start, Math.min(donnees.length, start + bytesPerPiece)));
  }
  yield encoder.encode(donnees.length === 0 ? '\n}' : '\n  ]\n}');
}

/** The whole envelope text at once, for small files and tests. */
export function envelopeText(envelope: EnvelopeBytes): string {
  const decoder = new TextDecoder();
  return [...envelopePieces(envelope)].map((piece) => decoder.decode(piece)).join('');
}

/** What a decrypted backup holds, for the confirmation before it replaces anything. */
export interface BackupSummary {
  exporteLe: string;
  organisation: string;
  /** Records per module table named in the payload; absent tables are left out. */
  fiches: { table: string; nom: string; n: number }[];
}

export function summariseBackup(payload: BackupPayload): BackupSummary {
  const structure = payload.structure as { nomOrganisme?: unknown } | undefined;
  return {
    exporteLe: typeof payload.exporte_le === 'string' ? payload.exporte_le : '',
    organisation: typeof structure?.nomOrganisme === 'string' ? structure.nomOrganisme : '',
    fiches: MODULES.filter((m) => Array.isArray(payload[m.table])).map((m) => ({
      table: m.table,
      nom: m.nom,
      n: (payload[m.table] as unknown[]).length,
    })),
  };
}

/** Records stored now per module table, practice records included, as a backup would take them. */
export async function countStoredRecords(): Promise<Readonly<Record<string, number>>> {
  const db = await getDatabase();
  const counts = await Promise.all(MODULES.map((m) => db.count(m.table)));
  return Object.fromEntries(MODULES.map((m, i) => [m.table, counts[i]!]));
}
