import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';
import {
  APP_NAME,
  createOwner,
  defaultProfile,
  dropHeldEdit,
  loadAccounts,
  loadInvitations,
  loadProfile,
  LOCK_EVENT,
  mergeProfile,
  OwnerExistsError,
  readHeldEdit,
  ShellContext,
  storeProfile,
  type OrganisationProfile,
} from '../app';
import { defaultWifiStatus, hasNativeHost, wifiServerStatus, type WifiStatus } from '../bridge';
import { permissionsOf, type TeamAccount } from '../core';
import {
  COLLABORATOR_IDLE_LIMITS,
  CollaboratorBanner,
  countTables,
  servedByTeamServer,
  SIGNED_OUT_MESSAGE,
  useCollaboratorDevice,
  useConflictQueue,
  useOwnerTeam,
  type SignInAnswer,
} from '../team';
import { JoinFace, prefetchFace, SignInFace } from './Faces';
import { WIDE_MIN_WIDTH } from './layout';
import { MainLayout } from './MainLayout';
import { readsOwnerData } from './ownerData';
import { menuRights } from './menuEntries';
import { NOT_READY, sessionFromAccounts, type Session } from './session';
import { forgetSession, REASON_MANUAL, rememberSession, useIdleLock } from './sessionLock';
import { useFaceMark, type Face } from './startupMarks';
import { SyncConflicts } from './SyncConflicts';
import { applyTheme, readTheme } from './theme';
import { useAccountLook } from './useAccountLook';
import { useNavigation } from './useNavigation';
import { useRecordCounts } from './useRecordCounts';
import { useShellApi } from './useShellApi';
import { useWindowLayout } from './useWindowLayout';

const NO_TABLES = {};
const NO_RECOUNT = () => undefined;

export function AppShell() {
  const [session, setSession] = useState<Session>(NOT_READY);
  const [profile, setProfile] = useState<OrganisationProfile>(defaultProfile);
  const [invitations, setInvitations] = useState<unknown[]>([]);
  const [wifiServer, setWifiServer] = useState<WifiStatus>(defaultWifiStatus);
  const [practiceMode, setPracticeMode] = useState(false);
  const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
  const [activityReset, setActivityReset] = useState(0);
  const { phone, width } = useWindowLayout();
  const { counts, failed: countsFailed, recount: recountRecords } = useRecordCounts();
  const { queue: conflicts, conflicts: conflictList, postponed: conflictsPostponed } = useConflictQueue();
  const device = useCollaboratorDevice(conflicts);
  const collaborator = device.phase === 'collaborateur';
  const [markedByTeamServer] = useState(servedByTeamServer);
  const ownerData = readsOwnerData(device.phase, markedByTeamServer);
  const recount = ownerData ? recountRecords : NO_RECOUNT;
  const teamState = device.state;

  const account = collaborator ? ((teamState?.compte ?? null) as TeamAccount | null) : session.current;
  const accountId = account?.id ?? null;
  const permissions = useMemo(() => permissionsOf(account?.role), [account?.role]);
  const shownProfile = useMemo(
    () => (collaborator && teamState?.structure ? mergeProfile(teamState.structure) : profile),
    [collaborator, teamState?.structure, profile],
  );
  const snapshotCounts = useMemo(() => (teamState?.tables ? countTables(teamState.tables) : null), [teamState?.tables]);

  const navigation = useNavigation({ permissions, collaborator, onHome: recount });
  const { nav, closeDrawers, showHome } = navigation;
  const { continueEditing: dropPendingMove, resumeModule } = navigation;

  useEffect(prefetchFace, []);

  useEffect(() => {
    if (!ownerData) return;
    let cancelled = false;
    void (async () => {
      const [accounts, stored, invites, wifi] = await Promise.all([
        loadAccounts(),
        loadProfile(),
        loadInvitations(),
        hasNativeHost() ? wifiServerStatus() : defaultWifiStatus(),
      ]);
      if (cancelled) return;
      setProfile(stored);
      setInvitations(invites);
      setWifiServer(wifi);
      setSession(sessionFromAccounts(accounts));
      // The first face does not wait for the recount: reading every record of a busy centre
      // takes a while, and only the dashboard's figures depend on it.
      recount();
    })();
    return () => {
      cancelled = true;
    };
  }, [ownerData, recount]);

  const { theme, toggleTheme } = useAccountLook(accountId, phone);

  const lockWith = useCallback(
    (reason: string) => {
      // The screens put aside what they must keep before the lock takes them away.
      window.dispatchEvent(new Event(LOCK_EVENT));
      applyTheme(readTheme(accountId), accountId);
      // A move held behind the unsaved-input dialog belongs to the session that made it.
      dropPendingMove();
      if (collaborator) {
        void device.client?.signOut(reason);
        closeDrawers();
        return;
      }
      forgetSession();
      setSession((s) => ({ ...s, locked: true, lockReason: reason }));
      closeDrawers();
    },
    [accountId, closeDrawers, dropPendingMove, collaborator, device.client],
  );
  const lock = useCallback(() => lockWith(collaborator ? SIGNED_OUT_MESSAGE : REASON_MANUAL), [lockWith, collaborator]);

  useIdleLock(
    collaborator ? account !== null : session.ready && account !== null && !session.locked,
    lockWith,
    activityReset,
    collaborator ? COLLABORATOR_IDLE_LIMITS : undefined,
  );

  const reloadAccounts = useCallback(async () => {
    const accounts = await loadAccounts();
    setSession((s) => ({ ...s, accounts }));
  }, []);

  const { team, dataChanged } = useOwnerTeam({
    collaborator: !ownerData,
    accounts: session.accounts,
    reloadAccounts,
    invitations,
    setInvitations,
    wifiServer,
    setWifiServer,
    profile,
    recount,
    conflicts,
  });

  const collaboratorSignedIn = useCallback(
    (answer: SignInAnswer) => {
      device.client?.signedIn(answer);
      setActivityReset((n) => n + 1);
      showHome();
      void device.client?.refreshSnapshot();
    },
    [device.client, showHome],
  );

  const unlock = useCallback(
    (unlocked: TeamAccount) => {
      rememberSession(unlocked.id);
      setActivityReset((n) => n + 1);
      setSession((s) => ({ ...s, current: unlocked, locked: false, lockReason: '' }));
      const held = readHeldEdit();
      if (held?.accountId === unlocked.id) {
        resumeModule(held.moduleId);
      } else {
        dropHeldEdit();
        showHome();
      }
      recount();
    },
    [showHome, resumeModule, recount],
  );

  const createFirstOwner = useCallback(
    async (identifiant: string, pin: string, owner: OrganisationProfile): Promise<string | null> => {
      try {
        const created = await createOwner(identifiant, pin, owner);
        rememberSession(created.id);
        setProfile(owner);
        setActivityReset((n) => n + 1);
        setSession({ ready: true, accounts: [created], current: created, locked: false, lockReason: '' });
        showHome();
        recount();
        return null;
      } catch (error) {
        if (error instanceof OwnerExistsError) return error.message;
        return "Impossible d'enregistrer le compte sur cet appareil. Vérifiez l'espace disponible puis réessayez.";
      }
    },
    [showHome, recount],
  );

  const saveProfile = useCallback(
    async (next: OrganisationProfile, message = 'Identité et préférences documentaires enregistrées.') => {
      setProfile(next);
      try {
        await storeProfile(next, account?.identifiant ?? 'proprietaire');
        // Collaborators see the new identity at once, not at the next period.
        dataChanged();
        return { ok: true, message };
      } catch {
        return { ok: false, message: "Échec de l'enregistrement des paramètres sur cet appareil." };
      }
    },
    [account, dataChanged],
  );

  const api = useShellApi({
    account,
    permissions,
    profile: shownProfile,
    collaborator,
    practiceMode,
    setPracticeMode,
    setProfile,
    phone,
    counts: collaborator ? snapshotCounts : counts,
    countsFailed,
    invitations,
    wifiServer,
    navigation,
    dataChanged,
    saveProfile,
    lock,
    snapshotTables: collaborator ? (teamState?.tables ?? NO_TABLES) : undefined,
    sendRemoteChange: collaborator ? device.sendRemoteChange : undefined,
  });

  const loading = device.phase === 'detection' || (!collaborator && !session.ready);
  const face: Face = loading ? 'chargement' : !account ? 'assistant' : session.locked ? 'deverrouillage' : 'principal';
  useFaceMark(face);

  if (loading) return <div class="kuvela-loading">Chargement de {APP_NAME}...</div>;

  if (collaborator && (!account || !teamState)) {
    return (
      <JoinFace
        organisation={device.client?.info.structure_nom ?? ''}
        inviteCode={device.client?.info.inviteParam ?? ''}
        initialMessage={teamState?.joinMessage ?? ''}
        onSignedIn={collaboratorSignedIn}
      />
    );
  }

  if (!account || (session.locked && !collaborator)) {
    return (
      <SignInFace
        account={account}
        accounts={session.accounts}
        lockReason={session.lockReason}
        onUnlocked={unlock}
        onCreate={createFirstOwner}
      />
    );
  }

  return (
    <ShellContext.Provider value={api}>
      <MainLayout
        m={{
          api,
          team: collaborator ? undefined : team,
          banner: collaborator && teamState && (
            <CollaboratorBanner
              state={teamState}
              onSync={() => void device.client?.periodic()}
              onSignOut={lock}
              onDismissRefusals={() => device.client?.dismissRefusals()}
            />
          ),
          nav,
          rights: menuRights(permissions, collaborator),
          theme,
          wide: width >= WIDE_MIN_WIDTH,
          sidebarCollapsed,
          toggleSidebar: () => setSidebarCollapsed((c) => !c),
          toggleTheme,
          toggleModulesDrawer: navigation.toggleModulesDrawer,
          togglePlusDrawer: navigation.togglePlusDrawer,
          closeDrawers,
          continueEditing: navigation.continueEditing,
          leaveWithoutSaving: navigation.leaveWithoutSaving,
        }}
      />
      <SyncConflicts
        queue={conflicts}
        conflicts={conflictList}
        postponed={conflictsPostponed}
        device={device}
        identifiant={api.identifiant}
        onStored={dataChanged}
      />
    </ShellContext.Provider>
  );
}
