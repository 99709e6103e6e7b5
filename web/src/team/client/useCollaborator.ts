import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { ConflictQueue } from '../conflicts/queue';
import { detectTeamServer } from './detect';
import { TeamClient, type ClientState, type RemoteChangeRequest, type RemoteChangeResult } from './teamClient';

export const REFRESH_PERIOD_MS = 4000;
export const SIGNED_OUT_MESSAGE = "Vous avez été déconnecté de l'équipe.";

/** A collaborator's session closes after 5 minutes without use, as the server's does. */
export const COLLABORATOR_IDLE_LIMITS = {
  ms: 5 * 60 * 1000,
  idleReason: "Session Wi-Fi expirée après 5 minutes d'inactivité.",
  backgroundReason: "Session Wi-Fi fermée après 5 minutes d'inactivité.",
};

export type DevicePhase = 'detection' | 'proprietaire' | 'collaborateur';

export interface CollaboratorDevice {
  phase: DevicePhase;
  client: TeamClient | null;
  state: ClientState | null;
  sendRemoteChange(request: RemoteChangeRequest): Promise<RemoteChangeResult>;
}

/**
 * Decides once whether this page is a collaborator device and, when it is, runs its client:
 * the stored session, the 4-second work while signed in.
 */
export function useCollaboratorDevice(conflicts: ConflictQueue, conditionalRefresh = true): CollaboratorDevice {
  const [phase, setPhase] = useState<DevicePhase>('detection');
  const [state, setState] = useState<ClientState | null>(null);
  const clientRef = useRef<TeamClient | null>(null);

  useEffect(() => {
    let cancelled = false;
    let unsubscribe = () => {};
    void (async () => {
      const info = await detectTeamServer();
      if (cancelled) return;
      if (!info.estSecondaire) return setPhase('proprietaire');
      const client = new TeamClient(info, {
        addConflicts: (list) => conflicts.add(list),
        withdrawConflicts: () => conflicts.withdraw('wifi'),
        conditionalRefresh,
      });
      clientRef.current = client;
      const unsubscribeState = client.subscribe(setState);
      // Another tab of this device queued, sent or resolved something: show it here too.
      const onStorage = () => client.otherTabChanged();
      window.addEventListener('storage', onStorage);
      unsubscribe = () => {
        unsubscribeState();
        window.removeEventListener('storage', onStorage);
      };
      await client.start();
      if (cancelled) return;
      setState(client.state);
      setPhase('collaborateur');
    })();
    return () => {
      cancelled = true;
      unsubscribe();
    };
  }, [conflicts, conditionalRefresh]);

  const signedIn = state !== null && state.token !== '' && state.compte !== null;
  useEffect(() => {
    const client = clientRef.current;
    if (!client || !signedIn) return;
    const timer = window.setInterval(() => void client.periodic(), REFRESH_PERIOD_MS);
    return () => window.clearInterval(timer);
  }, [signedIn]);

  const sendRemoteChange = useCallback(
    (request: RemoteChangeRequest) =>
      clientRef.current
        ? clientRef.current.sendRemoteChange(request)
        : Promise.resolve({ ok: false, message: 'Session Wi-Fi non active.' }),
    [],
  );

  return useMemo(
    () => ({ phase, client: clientRef.current, state, sendRemoteChange }),
    [phase, state, sendRemoteChange],
  );
}
