import { sha256Hex, randomUuid } from './crypto';
import { inTransaction, getDatabase, JOURNAL_STORE, type ReadWriteTransaction } from './db';

export interface AuditEntry {
  id: string;
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
  hash_precedent: string;
  hash_courant: string;
}

export interface ChainCheckResult {
  intact: boolean;
  total: number;
  /** Position in chain order of the first failing entry; only when not intact. */
  anomalieIndex?: number;
}

export const GENESIS_HASH = '0'.repeat(64);

type SealedFields = Omit<AuditEntry, 'id' | 'hash_courant'>;

/** The seal of an entry: SHA-256 of its six chained fields joined by "|". */
export function sealOf(entry: SealedFields): string {
  return sha256Hex(
    `${entry.hash_precedent}|${entry.horodatage}|${entry.utilisateur}|${entry.action}|${entry.cible}|${entry.details}`,
  );
}

/**
 * The instant of a new entry. Chain order is `horodatage` order, so an entry
 * never gets an instant at or before its predecessor's: two appends in one
 * millisecond (or after the clock was set back) take the next millisecond.
 */
export function nextInstant(previous: string | undefined, now: Date = new Date()): string {
  const previousMs = previous === undefined ? Number.NaN : Date.parse(previous);
  if (Number.isNaN(previousMs) || now.getTime() > previousMs) return now.toISOString();
  return new Date(previousMs + 1).toISOString();
}

/** The entry with the greatest `horodatage`: the one a new entry chains on. */
export async function lastAuditEntry(tx: ReadWriteTransaction): Promise<AuditEntry | undefined> {
  const cursor = await tx.objectStore(JOURNAL_STORE).index('horodatage').openCursor(null, 'prev');
  return cursor?.value as AuditEntry | undefined;
}

/**
 * Adds the entry that follows `previous`, which the caller read with
 * `lastAuditEntry` in the same transaction, so no other append came between.
 */
export async function addAuditEntryAfter(
  tx: ReadWriteTransaction,
  previous: AuditEntry | undefined,
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
): Promise<AuditEntry> {
  const fields: SealedFields = {
    hash_precedent: previous?.hash_courant ?? GENESIS_HASH,
    horodatage: nextInstant(previous?.horodatage),
    utilisateur,
    action,
    cible,
    details,
  };
  const entry: AuditEntry = { id: randomUuid(), ...fields, hash_courant: sealOf(fields) };
  await tx.objectStore(JOURNAL_STORE).add(entry);
  return entry;
}

/**
 * Appends one sealed entry. Given a read-write transaction that includes the
 * journal, the entry commits or aborts with it; otherwise it runs in its own
 * transaction, which IndexedDB serialises with every other journal writer so
 * the chain never forks.
 */
export async function appendAuditEntry(
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
  tx?: ReadWriteTransaction,
): Promise<AuditEntry> {
  if (!tx) {
    return inTransaction([JOURNAL_STORE], (own) =>
      appendAuditEntry(utilisateur, action, cible, details, own),
    );
  }
  return addAuditEntryAfter(tx, await lastAuditEntry(tx), utilisateur, action, cible, details);
}

/** Whether an entry's own seal matches its chained fields. */
function sealHolds(entry: AuditEntry): boolean {
  return sealOf(entry) === entry.hash_courant;
}

/**
 * Checks entries already in chain order: links first, then each entry's own seal
 * (`sealed` says whether it holds, when the seals were checked ahead).
 */
export function checkChain(
  entries: readonly AuditEntry[],
  sealed: (entry: AuditEntry) => boolean = sealHolds,
): ChainCheckResult {
  let expected = GENESIS_HASH;
  for (let i = 0; i < entries.length; i++) {
    const entry = entries[i]!;
    if (entry.hash_precedent !== expected || !sealed(entry)) {
      return { intact: false, total: entries.length, anomalieIndex: i };
    }
    expected = entry.hash_courant;
  }
  return { intact: true, total: entries.length };
}

/** Chain order: by `horodatage`, then by `id` as the database's index orders ties. */
function byChainOrder(a: AuditEntry, b: AuditEntry): number {
  if (a.horodatage !== b.horodatage) return a.horodatage < b.horodatage ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** Entries read and checked between two pauses: a few milliseconds of hashing on a slow computer. */
const CHECK_PIECE = 1000;

/** Entries checked so far, out of those the journal held when the check began. */
export type ChainProgress = (checked: number, total: number) => void;

function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * Reads the journal in key-order pieces, each in a read transaction of its own,
 * checks each piece's seals and lets the page paint and answer input before the
 * next piece; the links are then checked in chain order. Reading in key order and
 * sorting here is faster than reading through the time index, which looks every
 * entry up on its own. Entries appended during the check come after the last
 * entry of its start in chain order, and are left to the next check.
 */
export async function verifyAuditChain(
  onProgress: ChainProgress = () => undefined,
  pieceSize = CHECK_PIECE,
): Promise<ChainCheckResult> {
  const db = await getDatabase();
  const start = db.transaction(JOURNAL_STORE);
  const [total, last] = await Promise.all([
    start.store.count(),
    start.store.index('horodatage').openCursor(null, 'prev'),
  ]);
  const newest = (last?.value as AuditEntry | undefined)?.horodatage;
  if (newest === undefined) return { intact: true, total: 0 };
  const entries: AuditEntry[] = [];
  const broken = new Set<AuditEntry>();
  let after: IDBValidKey | undefined;
  for (;;) {
    const piece = (await db.getAll(
      JOURNAL_STORE,
      after === undefined ? null : IDBKeyRange.lowerBound(after, true),
      pieceSize,
    )) as AuditEntry[];
    for (const entry of piece) {
      if (entry.horodatage > newest) continue;
      if (!sealHolds(entry)) broken.add(entry);
      entries.push(entry);
    }
    onProgress(Math.min(entries.length, total), total);
    if (piece.length < pieceSize) break;
    after = piece[piece.length - 1]!.id;
    await nextTask();
  }
  return checkChain(entries.sort(byChainOrder), (entry) => !broken.has(entry));
}

/** The most recent entries, newest first. */
export async function readLatestAuditEntries(limit = 80): Promise<AuditEntry[]> {
  const db = await getDatabase();
  const entries: AuditEntry[] = [];
  let cursor = await db.transaction(JOURNAL_STORE).store.index('horodatage').openCursor(null, 'prev');
  while (cursor && entries.length < limit) {
    entries.push(cursor.value as AuditEntry);
    cursor = await cursor.continue();
  }
  return entries;
}
