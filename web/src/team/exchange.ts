import { acknowledgeWifiMutations, pushWifiSnapshot, readWifiMutations, type PullResult } from '../bridge';
import { phaseEnded, readAccounts, writeAccount, writeGeneration } from '../core';
import { withPhoneStatuses } from './invitations';
import { updateStoredInvitations } from './invitationStore';
import { applyPulledChanges, type OwnerConflict } from './pulledChanges';
import { changedSnapshot, snapshotParts, snapshotVersion, type Published, type SnapshotFallbacks } from './snapshot';

export { DEFAULT_AUTHOR, RETRY_KEY } from './pulledChanges';

export interface ExchangeOutcome {
  /** Changes written into the store during this exchange. */
  applied: number;
  /** Changes still waiting in the retry list. */
  waiting: number;
  /** Changes of this exchange that met a newer local version: the owner must choose. */
  conflicts: OwnerConflict[];
  accountsChanged: boolean;
  invitations: unknown[] | null;
  sessions: Record<string, unknown>[] | undefined;
  revision: number | undefined;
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
function takePhoneStatuses(pulled: unknown[], fallbacks: SnapshotFallbacks): Promise<unknown[]> {
  return updateStoredInvitations(fallbacks.invitations, (own) => withPhoneStatuses(own, pulled));
}

let running = false;
// The version of the last snapshot the server took from this page, and what the next
// partial one builds on.
let publishedVersion: string | null = null;
let published: Published | null = null;
// Records named by changes pulled since the last push: the server showed the device's
// version of them, so the next push sends the owner's, whether or not it wrote them.
const namedByPulls = new Map<string, Set<string>>();
// Pushes run one after another, each reading the store when its turn comes: a push built
// earlier can never land after a later one and hand the server an older snapshot (an
// invitation created a moment ago missing when the phone checks its code).
let publishing: Promise<void> = Promise.resolve();

function nameRecords(named: ReadonlyMap<string, ReadonlySet<string>>): void {
  for (const [table, ids] of named) {
    const kept = namedByPulls.get(table) ?? new Set<string>();
    for (const id of ids) kept.add(id);
    namedByPulls.set(table, kept);
  }
}

function namePulled(changes: readonly Record<string, unknown>[]): void {
  const named = new Map<string, Set<string>>();
  for (const change of changes) {
    const record = change.record as Record<string, unknown> | undefined;
    const id = change.type === 'delete' ? change.id : record?.id;
    if (typeof change.table !== 'string' || typeof id !== 'string') continue;
    named.set(change.table, (named.get(change.table) ?? new Set()).add(id));
  }
  nameRecords(named);
}

/**
 * Sends what changed since the server last took a snapshot from this page, once every push
 * started before it has finished, unless the server already holds this very one; `always`
 * sends the whole snapshot even then. The whole one also goes first, after a failure, when
 * the store cannot tell what changed, and when the server refuses the partial one.
 */
export function publishSnapshot(fallbacks: SnapshotFallbacks, always = false): Promise<void> {
  const turn = publishing.then(async () => {
    const version = snapshotVersion(fallbacks);
    if (!always && version === publishedVersion) return;
    const previous = published;
    publishedVersion = null;
    published = null;
    const generation = writeGeneration();
    const named = new Map(namedByPulls);
    namedByPulls.clear();
    try {
      const changed = !always && previous?.etat ? await changedSnapshot(fallbacks, previous, named) : null;
      const partial = changed ? await pushWifiSnapshot(changed.text).catch(() => null) : null;
      const answer = partial?.ok ? partial : await pushWifiSnapshot(await snapshotParts(fallbacks));
      const etat = answer.ok && typeof answer.etat === 'string' ? answer.etat : '';
      published = { generation, etat, tombstones: partial?.ok ? changed!.tombstones : '' };
      publishedVersion = version;
    } catch (error) {
      nameRecords(named);
      throw error;
    }
  });
  publishing = turn.catch(() => undefined);
  return turn;
}

/**
 * One team exchange of the main device: read the collaborators' changes, apply them (or
 * keep them as retries or conflicts), tell the server it may forget them, take the
 * server's account and invitation changes, then publish the snapshot if it changed. The
 * server keeps every change until this page has it in its store: a page that ends in
 * between reads the same changes again and applies each one once. A call made while one
 * runs returns null at once; any failure ends the exchange quietly (null).
 */
export async function teamExchange(fallbacks: SnapshotFallbacks): Promise<ExchangeOutcome | null> {
  if (running) return null;
  running = true;
  const started = performance.now();
  try {
    const pull = await readWifiMutations();
    const pulled = Array.isArray(pull.mutations) ? pull.mutations : [];
    const { applied, waiting, conflicts } = await applyPulledChanges(pulled);
    namePulled(pulled);
    if (pulled.length > 0) await acknowledgeWifiMutations(pulled.map((change) => String(change.op_uuid ?? '')));
    const accountsChanged = await storePulledAccounts(pull);
    const invitations = Array.isArray(pull.invitations_maj) ? await takePhoneStatuses(pull.invitations_maj, fallbacks) : null;
    await publishSnapshot(invitations ? { ...fallbacks, invitations } : fallbacks);
    phaseEnded('kuvela-echange-equipe', started);
    return {
      applied,
      waiting: waiting.length,
      conflicts,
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
