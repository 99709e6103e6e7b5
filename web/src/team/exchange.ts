import { pullWifiMutations, pushWifiSnapshot, type PullResult } from '../bridge';
import {
  appendAuditEntry,
  deleteRecords,
  isModuleTable,
  readAccounts,
  readMeta,
  writeAccount,
  writeMeta,
  writeRecord,
} from '../core';
import { INVITATIONS_KEY } from '../app';
import { withPhoneStatuses } from './invitations';
import { snapshotParts, snapshotVersion, type SnapshotFallbacks } from './snapshot';

/** Pulled changes whose application failed, kept until a later exchange applies them. */
export const RETRY_KEY = 'mutations_wifi_a_reessayer';
export const DEFAULT_AUTHOR = 'collab_wifi';

type Change = Record<string, unknown>;

export interface ExchangeOutcome {
  /** Changes written into the store during this exchange. */
  applied: number;
  /** Changes still waiting in the retry list. */
  waiting: number;
  accountsChanged: boolean;
  invitations: unknown[] | null;
  sessions: Record<string, unknown>[] | undefined;
  revision: number | undefined;
}

type Verdict = 'applied' | 'retry' | 'skipped';

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

async function applyChange(change: Change): Promise<Verdict> {
  const table = text(change.table);
  const author = text(change.utilisateur) || DEFAULT_AUTHOR;
  const record = change.record;
  const isUpsert = change.type === 'upsert' && !!table && !!record && typeof record === 'object';
  const isDelete = change.type === 'delete' && !!table && !!text(change.id);
  if (!isUpsert && !isDelete) return 'skipped';
  if (!isModuleTable(table)) {
    // Nothing outside the five module tables is ever written from a collaborator; the
    // journal keeps a trace so that the change is accounted for, not silently lost.
    await appendAuditEntry(author, 'MUTATION_WIFI_IGNOREE', table, `op=${text(change.op_uuid)}`);
    return 'skipped';
  }
  try {
    if (isUpsert) await writeRecord(table, record as Record<string, unknown>, author, false);
    else await deleteRecords(table, [text(change.id)], author);
    return 'applied';
  } catch {
    return 'retry';
  }
}

async function readRetryList(): Promise<Change[]> {
  try {
    const stored = await readMeta(RETRY_KEY);
    return Array.isArray(stored) ? (stored as Change[]) : [];
  } catch {
    return [];
  }
}

/**
 * Applies every change in order. Each change is applied, kept for the next exchange, or
 * skipped with a journal entry; one failure never holds back the changes after it.
 */
export async function applyPulledChanges(pulled: readonly Change[]): Promise<{ applied: number; waiting: Change[] }> {
  const pending = [...(await readRetryList()), ...pulled];
  if (pending.length === 0) return { applied: 0, waiting: [] };
  // The server forgets what it handed over: keep it until it is in the store.
  if (pulled.length > 0) await writeMeta(RETRY_KEY, pending);
  let applied = 0;
  const waiting: Change[] = [];
  for (const change of pending) {
    let verdict: Verdict;
    try {
      verdict = await applyChange(change);
    } catch {
      verdict = 'retry';
    }
    if (verdict === 'applied') applied++;
    if (verdict === 'retry') waiting.push(change);
  }
  await writeMeta(RETRY_KEY, waiting);
  return { applied, waiting };
}

type Account = { id: string } & Record<string, unknown>;

/**
 * The owner's account after a collaborator's first access on the server: the owner's
 * own fields (role, revocation) stay, the PIN and password the collaborator chose are
 * taken. Nothing when the pulled account holds no first access the owner lacks.
 */
export function withFirstAccess(own: Account, pulled: Record<string, unknown>): Account | null {
  if (own.premier_acces !== true || pulled.premier_acces !== false) return null;
  const { sel_hex, pin_hash_hex, mot_de_passe_hash_hex } = pulled;
  return { ...own, sel_hex, pin_hash_hex, mot_de_passe_hash_hex, premier_acces: false };
}

async function storePulledAccounts(pull: PullResult): Promise<boolean> {
  const pulled = pull.comptes_maj;
  if (!Array.isArray(pulled) || pulled.length === 0) return false;
  const own = new Map((await readAccounts<Account>()).map((account) => [account.id, account]));
  let changed = false;
  for (const account of pulled) {
    const mine = account && typeof account === 'object' ? own.get(String((account as Account).id)) : undefined;
    const updated = mine && withFirstAccess(mine, account as Record<string, unknown>);
    if (updated) {
      await writeAccount(updated);
      changed = true;
    }
  }
  return changed;
}

/** Stores the owner's invitations with the statuses the server gave them; gives the list stored. */
async function takePhoneStatuses(pulled: unknown[], fallbacks: SnapshotFallbacks): Promise<unknown[]> {
  const stored = await readMeta(INVITATIONS_KEY);
  const invitations = withPhoneStatuses(Array.isArray(stored) ? stored : fallbacks.invitations, pulled);
  await writeMeta(INVITATIONS_KEY, invitations);
  return invitations;
}

let running = false;
// The version of the last snapshot the server took from this page.
let publishedVersion: string | null = null;
// Pushes run one after another, each reading the store when its turn comes: a push built
// earlier can never land after a later one and hand the server an older snapshot (an
// invitation created a moment ago missing when the phone checks its code).
let publishing: Promise<void> = Promise.resolve();

/**
 * Sends the snapshot once every push started before it has finished, unless the server
 * already holds this very one; `always` sends it even then.
 */
export function publishSnapshot(fallbacks: SnapshotFallbacks, always = false): Promise<void> {
  const turn = publishing.then(async () => {
    const version = snapshotVersion(fallbacks);
    if (!always && version === publishedVersion) return;
    publishedVersion = null;
    await pushWifiSnapshot(await snapshotParts(fallbacks));
    publishedVersion = version;
  });
  publishing = turn.catch(() => undefined);
  return turn;
}

/** A user-timing measure of one piece of team work: the benchmarks read them. */
export function measure(name: string, start: number): void {
  try {
    performance.measure(name, { start, end: performance.now() });
  } catch {
    // Timing is informative only.
  }
}

/**
 * One team exchange of the main device: pull the collaborators' changes, apply them, take
 * the server's account and invitation changes, then publish the snapshot if it changed. A call made
 * while one runs returns null at once; any failure ends the exchange quietly (null).
 */
export async function teamExchange(fallbacks: SnapshotFallbacks): Promise<ExchangeOutcome | null> {
  if (running) return null;
  running = true;
  const started = performance.now();
  try {
    const pull = await pullWifiMutations();
    const { applied, waiting } = await applyPulledChanges(Array.isArray(pull.mutations) ? pull.mutations : []);
    const accountsChanged = await storePulledAccounts(pull);
    const invitations = Array.isArray(pull.invitations_maj) ? await takePhoneStatuses(pull.invitations_maj, fallbacks) : null;
    await publishSnapshot(invitations ? { ...fallbacks, invitations } : fallbacks);
    measure('kuvela-echange-equipe', started);
    return {
      applied,
      waiting: waiting.length,
      accountsChanged,
      invitations,
      sessions: Array.isArray(pull.sessions) ? pull.sessions : undefined,
      revision: typeof pull.revision === 'number' ? pull.revision : undefined,
    };
  } catch {
    return null;
  } finally {
    running = false;
  }
}
