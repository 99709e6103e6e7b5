import { APP_DISPLAY_NAME } from '../bridge';
import {
  ACCOUNTS_STORE,
  APPLICATION_PACKAGE_ID,
  getDatabase,
  META_STORE,
  MODULE_TABLES,
  MODULES,
  readAccounts,
  readMeta,
  readSetting,
  readTombstones,
  rowsWrittenSince,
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
  const { head, tombstones } = await snapshotHead(fallbacks);
  const headText = JSON.stringify(head);
  return [`${headText.slice(0, -1)},"tables":{`, ...tables, `},"tombstones":${JSON.stringify(tombstones)}}`];
}

/** Everything of a snapshot but its module tables. */
async function snapshotHead(fallbacks: SnapshotFallbacks) {
  const [comptes, storedInvitations, tombstones, storedProfile] = await Promise.all([
    readAccounts(),
    readMeta(INVITATIONS_KEY),
    readTombstones(),
    readSetting(PROFILE_KEY),
  ]);
  const invitations = Array.isArray(storedInvitations) ? storedInvitations : fallbacks.invitations;
  const head = {
    app_nom: APP_DISPLAY_NAME,
    app_version: APP_VERSION,
    identifiant_paquet: APPLICATION_PACKAGE_ID,
    structure: storedProfile === undefined ? fallbacks.profile : mergeProfile(storedProfile),
    comptes,
    invitations: withExpiryMs(invitations),
  };
  return { head, tombstones };
}

/** What the server took from this page last: the store's write generation it was read at. */
export interface Published {
  generation: number;
  /** The server state that took it; a partial snapshot names it. */
  etat: string;
  /** The deletion markers it carried as JSON text; empty when unknown. */
  tombstones: string;
}

/** Beyond this many changed records a whole snapshot is as cheap. */
const MOST_CHANGES = 5000;

/**
 * The snapshot naming only the records written since `published` was read (and those in
 * `alsoNamed`), as the store holds them now: changed ones in `tables`, gone or practice
 * ones in `retires`; the deletion markers only when they changed. Null when the store
 * cannot tell what changed: then the whole snapshot must go.
 */
export async function changedSnapshot(
  fallbacks: SnapshotFallbacks,
  published: Published,
  alsoNamed: ReadonlyMap<string, ReadonlySet<string>>,
): Promise<{ text: string; tombstones: string } | null> {
  const named = new Map<string, string[]>();
  let count = 0;
  for (const module of MODULES) {
    const ids = rowsWrittenSince(module.table, published.generation);
    if (!ids) return null;
    for (const id of alsoNamed.get(module.table) ?? []) ids.add(id);
    count += ids.size;
    if (ids.size > 0) named.set(module.table, [...ids]);
  }
  if (count > MOST_CHANGES) return null;
  const db = await getDatabase();
  const tables: Record<string, unknown[]> = {};
  const retires: Array<{ table: string; id: string }> = [];
  for (const [table, ids] of named) {
    const store = db.transaction(table, 'readonly').store;
    const records = (await Promise.all(ids.map((id) => store.get(id)))) as Array<{ est_formation?: unknown } | undefined>;
    const changed: unknown[] = [];
    records.forEach((record, i) => {
      if (record && record.est_formation !== true) changed.push(record);
      else retires.push({ table, id: ids[i]! });
    });
    if (changed.length > 0) tables[table] = changed;
  }
  const { head, tombstones } = await snapshotHead(fallbacks);
  const tombstonesText = JSON.stringify(tombstones);
  const snapshot = {
    ...head,
    partiel: true,
    etat_base: published.etat,
    tables,
    retires,
    ...(tombstonesText === published.tombstones ? {} : { tombstones }),
  };
  return { text: JSON.stringify(snapshot), tombstones: tombstonesText };
}

/** The snapshot as one JSON text. */
export async function buildSnapshot(fallbacks: SnapshotFallbacks): Promise<string> {
  return (await snapshotParts(fallbacks)).join('');
}
