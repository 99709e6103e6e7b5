import { useCallback, useEffect, useMemo } from 'preact/hooks';
import { hasNativeHost, type WifiStatus } from '../bridge';
import { REMOTE_CHANGES_EVENT, type OrganisationProfile } from '../app';
import type { ConflictQueue } from './conflicts/queue';
import { teamExchange } from './exchange';
import { readOwnerConflicts } from './ownerConflicts';
import type { TeamAccount } from '../core';
import type { TeamBindings } from './screen/bindings';
import { useOwnerExchange } from './useOwnerExchange';

/** The main device's team state as the shell holds it, and how to change it. */
export interface OwnerTeamState {
  /** The page is not known to be the main device's: no stored conflicts, no exchange. */
  collaborator: boolean;
  accounts: readonly TeamAccount[];
  reloadAccounts(): Promise<void>;
  invitations: unknown[];
  setInvitations(list: unknown[]): void;
  wifiServer: WifiStatus;
  setWifiServer(update: WifiStatus | ((previous: WifiStatus) => WifiStatus)): void;
  profile: OrganisationProfile;
  recount(): void;
  conflicts: ConflictQueue;
}

/**
 * The owner's side of the team: the 2-second exchange while the server runs, one exchange
 * at once after a local change, and the bindings of the team screen.
 */
export function useOwnerTeam(s: OwnerTeamState): { team: TeamBindings; dataChanged(): void } {
  const { profile, invitations, reloadAccounts, setInvitations, setWifiServer, recount, conflicts } = s;
  // Conflicts of collaborators' changes wait in the store for the owner's choice: they are
  // shown again when the page opens.
  useEffect(() => {
    if (s.collaborator) return;
    void readOwnerConflicts().then((list) => conflicts.add(list), () => undefined);
  }, [s.collaborator, conflicts]);

  const exchangeNow = useCallback(async () => {
    const outcome = await teamExchange({ profile, invitations });
    // Conflicts are stored as soon as the pull is handled, whatever became of the rest of
    // the exchange (a refused push included): the store says what waits for the owner.
    conflicts.add(await readOwnerConflicts().catch(() => []));
    if (!outcome) return;
    if (outcome.accountsChanged) await reloadAccounts();
    if (outcome.invitations) setInvitations(outcome.invitations);
    if (outcome.applied > 0) {
      recount();
      window.dispatchEvent(new Event(REMOTE_CHANGES_EVENT));
    }
    setWifiServer((w) => ({ ...w, sessions: outcome.sessions ?? w.sessions, revision: outcome.revision ?? w.revision }));
  }, [profile, invitations, reloadAccounts, setInvitations, setWifiServer, recount, conflicts]);

  const exchanging = !s.collaborator && s.wifiServer.actif && hasNativeHost();
  useOwnerExchange(exchanging, exchangeNow);

  const dataChanged = useCallback(() => {
    recount();
    if (exchanging) void exchangeNow();
  }, [recount, exchanging, exchangeNow]);

  const team = useMemo<TeamBindings>(
    () => ({
      accounts: s.accounts,
      reloadAccounts,
      setInvitations,
      setWifiStatus: setWifiServer,
      exchangeNow,
      snapshotFallbacks: { profile, invitations },
      conflicts: s.conflicts,
    }),
    [s.accounts, reloadAccounts, setInvitations, setWifiServer, exchangeNow, profile, invitations, s.conflicts],
  );
  return { team, dataChanged };
}
