import {
  ACCOUNTS_STORE,
  appendAuditEntry,
  countModuleRecords,
  deriveSecretHash,
  inTransaction,
  JOURNAL_STORE,
  MODULES,
  randomHex,
  randomUuid,
  readAccounts,
  readMeta,
  readSetting,
  SETTINGS_STORE,
  writeSetting,
  type TeamAccount,
} from '../core';
import { mergeProfile, type OrganisationProfile } from './profile';

export const PROFILE_KEY = 'structure';
export const INVITATIONS_KEY = 'invitations_equipe';

/** Each start-up read fails alone: a broken store gives the defaults, never a blank page. */
async function orDefault<T>(work: () => Promise<T>, fallback: T): Promise<T> {
  try {
    return await work();
  } catch {
    return fallback;
  }
}

export function loadAccounts(): Promise<TeamAccount[]> {
  return orDefault(() => readAccounts<TeamAccount>(), []);
}

export function loadProfile(): Promise<OrganisationProfile> {
  return orDefault(async () => mergeProfile(await readSetting(PROFILE_KEY)), mergeProfile(null));
}

export function loadInvitations(): Promise<unknown[]> {
  return orDefault(async () => {
    const value = await readMeta(INVITATIONS_KEY);
    return Array.isArray(value) ? value : [];
  }, []);
}

export type RecordCounts = Record<string, number>;

/** Records per module, practice records left out; null when the store could not be read (never zeros). */
export async function countRecords(): Promise<RecordCounts | null> {
  return orDefault(async () => {
    const perTable = await countModuleRecords();
    return Object.fromEntries(MODULES.map((m) => [m.id, perTable[m.table] ?? 0]));
  }, null);
}

export function totalOf(counts: RecordCounts): number {
  return Object.values(counts).reduce((a, b) => a + b, 0);
}

/** Refusal of a second first-run owner: the device already holds accounts. */
export class OwnerExistsError extends Error {
  override name = 'OwnerExistsError';
  constructor() {
    super('Un compte existe déjà sur cet appareil. Fermez puis rouvrez l\'application pour le déverrouiller.');
  }
}

/**
 * The first account of the device, its profile and the journal's first entry, committed
 * together. A device that already holds an account (its read failed at start-up, say)
 * never gets a second owner this way.
 */
export async function createOwner(
  identifiant: string,
  pin: string,
  profile: OrganisationProfile,
): Promise<TeamAccount> {
  const id = identifiant.trim();
  const sel = randomHex(16);
  const account: TeamAccount = {
    id: randomUuid(),
    identifiant: id,
    nom_affiche: id,
    nom_complet: profile.signataireNom.trim() || id,
    role: 'proprietaire',
    sel_hex: sel,
    pin_hash_hex: await deriveSecretHash(pin, sel),
    actif: true,
    cree_le: new Date().toISOString(),
  };
  await inTransaction([ACCOUNTS_STORE, SETTINGS_STORE, JOURNAL_STORE], async (tx) => {
    if ((await tx.objectStore(ACCOUNTS_STORE).count()) > 0) throw new OwnerExistsError();
    await tx.objectStore(ACCOUNTS_STORE).put(account);
    await tx.objectStore(SETTINGS_STORE).put({ cle: PROFILE_KEY, valeur: profile });
    await appendAuditEntry(id, 'INITIALISATION', 'appareil_maitre', profile.nomOrganisme, tx);
  });
  return account;
}

export async function storeProfile(profile: OrganisationProfile, user: string): Promise<void> {
  await writeSetting(PROFILE_KEY, profile);
  await appendAuditEntry(user, 'MAJ_PARAMETRES', PROFILE_KEY, profile.nomOrganisme);
}
