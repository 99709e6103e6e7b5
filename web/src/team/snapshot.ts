import { APP_DISPLAY_NAME } from '../bridge';
import {
  ACCOUNTS_STORE,
  APPLICATION_PACKAGE_ID,
  META_STORE,
  MODULE_TABLES,
  MODULES,
  readAccounts,
  readMeta,
  readSetting,
  readTombstones,
  SETTINGS_STORE,
  storeGeneration,
} from '../core';
import { APP_VERSION, INVITATIONS_KEY, mergeProfile, PROFILE_KEY, type OrganisationProfile } from '../app';
import { withExpiryMs } from './invitations';
import { moduleTablePiecesAway } from './tableText';

/** What the page holds in memory, used where the store has nothing better. */
export interface SnapshotFallbacks {
  profile: OrganisationProfile;
  invitations: readonly unknown[];
}

// A module's records as JSON text in pieces, kept until the module is written again: a
// busy centre's module is megabytes of text, and most exchanges change none of them.
const tableTexts = new Map<string, { generation: number; pieces: string[] }>();

async function tablePieces(table: string): Promise<string[]> {
  const generation = storeGeneration(table);
  const kept = tableTexts.get(table);
  if (kept?.generation === generation) return kept.pieces;
  const pieces = await moduleTablePiecesAway(table);
  tableTexts.set(table, { generation, pieces });
  return pieces;
}

/**
 * Names everything a snapshot is made of: two equal versions give the same snapshot text,
 * so a snapshot already published under a version need not be built nor sent again.
 */
export function snapshotVersion(fallbacks: SnapshotFallbacks): string {
  const stores = [...MODULE_TABLES, ACCOUNTS_STORE, META_STORE, SETTINGS_STORE];
  return `${stores.map(storeGeneration).join('.')} ${JSON.stringify(fallbacks)}`;
}

/**
 * Every real record of every module, the accounts, invitations, deletion markers and
 * profile: the parts of the snapshot's JSON text, in order. Joined, they are the same text as
 * the whole object given to JSON.stringify, its module tables spliced in.
 */
export async function snapshotParts(fallbacks: SnapshotFallbacks): Promise<string[]> {
  const tables: string[] = [];
  for (const [i, module] of MODULES.entries()) {
    tables.push(`${i === 0 ? '' : ','}${JSON.stringify(module.table)}:`, ...(await tablePieces(module.table)));
  }
  const [comptes, storedInvitations, tombstones, storedProfile] = await Promise.all([
    readAccounts(),
    readMeta(INVITATIONS_KEY),
    readTombstones(),
    readSetting(PROFILE_KEY),
  ]);
  const invitations = Array.isArray(storedInvitations) ? storedInvitations : fallbacks.invitations;
  const head = JSON.stringify({
    app_nom: APP_DISPLAY_NAME,
    app_version: APP_VERSION,
    identifiant_paquet: APPLICATION_PACKAGE_ID,
    structure: storedProfile === undefined ? fallbacks.profile : mergeProfile(storedProfile),
    comptes,
    invitations: withExpiryMs(invitations),
  });
  return [`${head.slice(0, -1)},"tables":{`, ...tables, `},"tombstones":${JSON.stringify(tombstones)}}`];
}

/** The snapshot as one JSON text. */
export async function buildSnapshot(fallbacks: SnapshotFallbacks): Promise<string> {
  return (await snapshotParts(fallbacks)).join('');
}
