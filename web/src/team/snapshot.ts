import { APP_DISPLAY_NAME } from '../bridge';
import { APPLICATION_PACKAGE_ID, MODULES, readAccounts, readMeta, readRecords, readSetting, readTombstones } from '../core';
import { INVITATIONS_KEY, PROFILE_KEY } from '../shell/data';
import { mergeProfile, type OrganisationProfile } from '../shell/profile';
import { APP_VERSION } from '../shell/identity';
import { withExpiryMs } from './invitations';

/** What the page holds in memory, used where the store has nothing better. */
export interface SnapshotFallbacks {
  profile: OrganisationProfile;
  invitations: readonly unknown[];
}

/** Every real record of every module, the accounts, invitations, deletion markers and profile, as JSON text. */
export async function buildSnapshot(fallbacks: SnapshotFallbacks): Promise<string> {
  const tables: Record<string, unknown[]> = {};
  for (const module of MODULES) {
    tables[module.table] = (await readRecords(module.table)).filter((r) => r.est_formation !== true);
  }
  const [comptes, storedInvitations, tombstones, storedProfile] = await Promise.all([
    readAccounts(),
    readMeta(INVITATIONS_KEY),
    readTombstones(),
    readSetting(PROFILE_KEY),
  ]);
  const invitations = Array.isArray(storedInvitations) ? storedInvitations : fallbacks.invitations;
  return JSON.stringify({
    app_nom: APP_DISPLAY_NAME,
    app_version: APP_VERSION,
    identifiant_paquet: APPLICATION_PACKAGE_ID,
    structure: storedProfile === undefined ? fallbacks.profile : mergeProfile(storedProfile),
    comptes,
    invitations: withExpiryMs(invitations),
    tables,
    tombstones,
  });
}
