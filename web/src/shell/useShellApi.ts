import { useMemo } from 'preact/hooks';
import type { WifiStatus } from '../bridge';
import { mergeProfile, type OrganisationProfile, type RecordCounts, type ShellApi } from '../app';
import type { RolePermissions, TeamAccount } from '../core';
import { requestBack } from './navigation';
import type { useNavigation } from './useNavigation';

type NavigationActions = Pick<
  ReturnType<typeof useNavigation>,
  'openScreen' | 'openModule' | 'guardUnsaved' | 'reportUnsaved' | 'reportModuleView'
>;

export interface ShellApiSources {
  account: TeamAccount | null;
  permissions: RolePermissions;
  /** The profile the screens show: the team's on a collaborator device. */
  profile: OrganisationProfile;
  collaborator: boolean;
  practiceMode: boolean;
  setPracticeMode(on: boolean): void;
  setProfile(profile: OrganisationProfile): void;
  phone: boolean;
  /** Records per module: the snapshot's on a collaborator device; null while unknown. */
  counts: RecordCounts | null;
  countsFailed: boolean;
  invitations: unknown[];
  wifiServer: WifiStatus;
  navigation: NavigationActions;
  dataChanged(): void;
  saveProfile: ShellApi['saveProfile'];
  lock(): void;
  snapshotTables: ShellApi['snapshotTables'];
  sendRemoteChange: ShellApi['sendRemoteChange'];
}

/** The API every hosted screen reads through the shell's context, rebuilt only when a part of it changes. */
export function useShellApi(sources: ShellApiSources): ShellApi {
  const { account, permissions, profile, collaborator, practiceMode, setPracticeMode, setProfile, phone } = sources;
  const { counts, countsFailed, invitations, wifiServer, dataChanged, saveProfile, lock } = sources;
  const { snapshotTables, sendRemoteChange } = sources;
  const { openScreen, openModule, guardUnsaved, reportUnsaved, reportModuleView } = sources.navigation;
  return useMemo(
    () => ({
      account,
      identifiant: account?.identifiant ?? 'proprietaire',
      role: account?.role ?? 'lecteur',
      permissions,
      profile,
      collaborator,
      practiceMode,
      phoneLayout: phone,
      recordCounts: counts ?? {},
      recordCountsKnown: counts !== null,
      recordCountsFailed: collaborator ? false : countsFailed,
      invitations,
      wifiServer,
      openScreen,
      openModule,
      requestBack,
      guardUnsaved,
      reportUnsaved,
      reportModuleView,
      notifyDataChanged: dataChanged,
      setPracticeMode: (on: boolean) => guardUnsaved(() => setPracticeMode(on)),
      // An unsaved form is asked about before the workspace switches to practice records.
      practiseModule: (moduleId: string) =>
        guardUnsaved(() => {
          setPracticeMode(true);
          openModule(moduleId);
        }),
      saveProfile,
      adoptProfile: (stored: object) => setProfile(mergeProfile(stored)),
      lock,
      snapshotTables,
      sendRemoteChange,
    }),
    [
      account,
      permissions,
      profile,
      collaborator,
      practiceMode,
      setPracticeMode,
      setProfile,
      phone,
      counts,
      countsFailed,
      invitations,
      wifiServer,
      openScreen,
      openModule,
      guardUnsaved,
      reportUnsaved,
      reportModuleView,
      dataChanged,
      saveProfile,
      lock,
      snapshotTables,
      sendRemoteChange,
    ],
  );
}
