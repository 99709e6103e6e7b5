import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { defaultWifiStatus, hasNativeHost, wifiServerStatus, type WifiStatus } from '../bridge';
import {
  COLLABORATOR_IDLE_LIMITS,
  CollaboratorBanner,
  ConflictDialog,
  countTables,
  JoinScreen,
  resolveOwnerConflict,
  resolveQueuedPackageConflict,
  SIGNED_OUT_MESSAGE,
  useCollaboratorDevice,
  useConflictQueue,
  useOwnerTeam,
  type SignInAnswer,
} from '../team';
import { permissionsOf, type TeamAccount } from '../core';
import {
  APP_NAME,
  countRecords,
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
  type RecordCounts,
  type ShellApi,
} from '../app';
import { applyDisplayPrefs, readDisplayPrefs } from './displayPrefs';
import { MainLayout } from './MainLayout';
import { menuRights } from './menuEntries';
import { MinimalTopBar } from './MinimalTopBar';
import { requestBack } from './navigation';
import {
  forgetSession,
  readSessionAccountId,
  REASON_MANUAL,
  REASON_START,
  rememberSession,
  useIdleLock,
} from './sessionLock';
import { SetupAssistant } from './SetupAssistant';
import { applyTheme, otherTheme, readTheme, type Theme } from './theme';
import { UnlockScreen } from './UnlockScreen';
import { useNavigation } from './useNavigation';
import { useWindowLayout } from './useWindowLayout';
import { WIDE_MIN_WIDTH } from './layout';

interface Session {
  ready: boolean;
  accounts: TeamAccount[];
  current: TeamAccount | null;
  locked: boolean;
  lockReason: string;
}

const NOT_READY: Session = { ready: false, accounts: [], current: null, locked: false, lockReason: '' };

/** Start-up decision: the session key must name an active account to open unlocked. */
function sessionFromAccounts(accounts: TeamAccount[]): Session {
  if (accounts.length === 0) return { ready: true, accounts, current: null, locked: false, lockReason: '' };
  const remembered = readSessionAccountId();
  const unlocked = accounts.find((a) => a.id === remembered && a.actif === true);
  if (unlocked) return { ready: true, accounts, current: unlocked, locked: false, lockReason: '' };
  return { ready: true, accounts, current: accounts[0]!, locked: true, lockReason: REASON_START };
}

type Face = 'chargement' | 'assistant' | 'deverrouillage' | 'principal';

/** User-timing marks of first displays: the start-up benchmark reads them. */
function markOnce(name: string): void {
  try {
    if (performance.getEntriesByName(name).length === 0) performance.mark(name);
  } catch {
    // Timing is informative only.
  }
}

function useFaceMark(face: Face): void {
  useEffect(() => markOnce(`kuvela-visage-${face}`), [face]);
}

export function AppShell() {
  const [session, setSession] = useState<Session>(NOT_READY);
  const [profile, setProfile] = useState<OrganisationProfile>(defaultProfile);
  const [invitations, setInvitations] = useState<unknown[]>([]);
  const [wifiServer, setWifiServer] = useState<WifiStatus>(defaultWifiStatus);
  const [counts, setCounts] = useState<RecordCounts | null>(null);
  const [countsFailed, setCountsFailed] = useState(false);
  const [practiceMode, setPracticeMode] = useState(false);
  const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
  const [theme, setTheme] = useState<Theme>(() => readTheme());
  const [activityReset, setActivityReset] = useState(0);
  const { phone, width } = useWindowLayout();
  const { queue: conflicts, conflicts: conflictList } = useConflictQueue();
  const device = useCollaboratorDevice(conflicts);
  const collaborator = device.phase === 'collaborateur';
  const teamState = device.state;

  const account = collaborator ? ((teamState?.compte ?? null) as TeamAccount | null) : session.current;
  const accountId = account?.id ?? null;
  const permissions = useMemo(() => permissionsOf(account?.role), [account?.role]);
  const shownProfile = useMemo(
    () => (collaborator && teamState?.structure ? mergeProfile(teamState.structure) : profile),
    [collaborator, teamState?.structure, profile],
  );
  const snapshotCounts = useMemo(() => (teamState?.tables ? countTables(teamState.tables) : null), [teamState?.tables]);

  // One recount at a time: a request made during one runs again once it ends, so the last
  // figures shown always follow the last change. The previous figures stay meanwhile.
  const recounting = useRef<'idle' | 'running' | 'again'>('idle');
  const recount = useCallback(() => {
    if (recounting.current !== 'idle') {
      recounting.current = 'again';
      return;
    }
    recounting.current = 'running';
    void (async () => {
      for (;;) {
        const next = await countRecords();
        if (recounting.current === 'again') {
          recounting.current = 'running';
          continue;
        }
        recounting.current = 'idle';
        setCounts(next);
        setCountsFailed(next === null);
        markOnce('kuvela-compteurs');
        return;
      }
    })();
  }, []);

  const navigation = useNavigation({ permissions, collaborator, onHome: recount });
  const { nav, closeDrawers, showHome, openScreen, openModule, guardUnsaved, reportUnsaved, reportModuleView } =
    navigation;
  const { continueEditing: dropPendingMove, resumeModule } = navigation;

  useEffect(() => {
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
  }, [recount]);

  useEffect(() => {
    const t = readTheme(accountId);
    setTheme(t);
    applyTheme(t, accountId);
  }, [accountId]);

  useEffect(() => {
    applyDisplayPrefs(readDisplayPrefs(phone, accountId), phone, accountId);
  }, [phone, accountId]);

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
    collaborator,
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

  const toggleTheme = useCallback(() => {
    setTheme((t) => {
      const next = otherTheme(t);
      applyTheme(next, accountId);
      return next;
    });
  }, [accountId]);

  const api: ShellApi = useMemo(
    () => ({
      account,
      identifiant: account?.identifiant ?? 'proprietaire',
      role: account?.role ?? 'lecteur',
      permissions,
      profile: shownProfile,
      collaborator,
      practiceMode,
      phoneLayout: phone,
      recordCounts: (collaborator ? snapshotCounts : counts) ?? {},
      recordCountsKnown: (collaborator ? snapshotCounts : counts) !== null,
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
      snapshotTables: collaborator ? (teamState?.tables ?? {}) : undefined,
      sendRemoteChange: collaborator ? device.sendRemoteChange : undefined,
    }),
    [
      account,
      permissions,
      shownProfile,
      snapshotCounts,
      teamState?.tables,
      device.sendRemoteChange,
      dataChanged,
      collaborator,
      practiceMode,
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
      recount,
      saveProfile,
      lock,
    ],
  );

  const loading = device.phase === 'detection' || (!collaborator && !session.ready);
  const face: Face = loading ? 'chargement' : !account ? 'assistant' : session.locked ? 'deverrouillage' : 'principal';
  useFaceMark(face);

  if (loading) return <div class="kuvela-loading">Chargement de {APP_NAME}...</div>;

  if (collaborator && (!account || !teamState)) {
    return (
      <div class="kuvela-face">
        <MinimalTopBar />
        <div class="kuvela-face-body">
          <JoinScreen
            organisation={device.client?.info.structure_nom ?? ''}
            inviteCode={device.client?.info.inviteParam ?? ''}
            initialMessage={teamState?.joinMessage ?? ''}
            onSignedIn={collaboratorSignedIn}
          />
        </div>
      </div>
    );
  }

  if (!account || (session.locked && !collaborator)) {
    return (
      <div class="kuvela-face">
        <MinimalTopBar />
        <div class="kuvela-face-body">
          {account ? (
            <UnlockScreen accounts={session.accounts} reason={session.lockReason} onUnlocked={unlock} />
          ) : (
            <SetupAssistant onCreate={createFirstOwner} />
          )}
        </div>
      </div>
    );
  }

  return (
    <ShellContext.Provider value={api}>
      <MainLayout
        m={{
          api,
          team: collaborator ? undefined : team,
          banner: collaborator && teamState && (
            <CollaboratorBanner state={teamState} onSync={() => void device.client?.periodic()} onSignOut={lock} />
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
      {conflictList.length > 0 && (
        <ConflictDialog
          conflicts={conflictList}
          onResolve={async (conflict, choice) => {
            if (conflict.source === 'wifi' && device.client) await device.client.resolveConflict(conflict, choice);
            else if (conflict.source === 'wifi' && !(await resolveOwnerConflict(conflict, choice, api.identifiant))) return;
            else if (conflict.source !== 'wifi' && !(await resolveQueuedPackageConflict(conflict, choice, api.identifiant))) return;
            else dataChanged();
            conflicts.shift();
          }}
          onPostpone={() => conflicts.clear()}
        />
      )}
    </ShellContext.Provider>
  );
}
