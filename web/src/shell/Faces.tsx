import type { ComponentChildren } from 'preact';
import type { OrganisationProfile } from '../app';
import type { TeamAccount } from '../core';
import { servedByTeamServer, type JoinScreenProps } from '../team';
import { MinimalTopBar } from './MinimalTopBar';
import { lazyComponent } from '../ui';

// Each device draws only its own faces: the main device the assistant (first run) and the
// unlock screen, a collaborator's phone the join screen. Each loads when first shown.
const SetupAssistant = lazyComponent(() => import('./SetupAssistant').then((m) => m.SetupAssistant));
const UnlockScreen = lazyComponent(() => import('./UnlockScreen').then((m) => m.UnlockScreen));
const JoinScreen = lazyComponent(() => import('./onDemand/JoinPlace').then((m) => m.JoinScreen));

/**
 * Fetches the face this device is about to show while the shell reads its start-up data:
 * on a colleague's phone, whose page the team server marks, the join screen; on the main
 * device the unlock screen.
 */
export function prefetchFace(): void {
  (servedByTeamServer() ? JoinScreen : UnlockScreen).preload();
}

/** A face shown before the main layout: the minimal top bar over one screen. */
function Face({ children }: { children: ComponentChildren }) {
  return (
    <div class="kuvela-face">
      <MinimalTopBar />
      <div class="kuvela-face-body">{children}</div>
    </div>
  );
}

/** A collaborator's device before its sign-in to the team. */
export function JoinFace(props: JoinScreenProps) {
  return (
    <Face>
      <JoinScreen {...props} />
    </Face>
  );
}

interface SignInFaceProps {
  /** The account that will unlock; none on a device without accounts yet. */
  account: TeamAccount | null;
  accounts: TeamAccount[];
  lockReason: string;
  onUnlocked(account: TeamAccount): void;
  onCreate(identifiant: string, pin: string, profile: OrganisationProfile): Promise<string | null>;
}

/** The main device while locked, or on its first run. */
export function SignInFace({ account, accounts, lockReason, onUnlocked, onCreate }: SignInFaceProps) {
  return (
    <Face>
      {account ? (
        <UnlockScreen accounts={accounts} reason={lockReason} onUnlocked={onUnlocked} />
      ) : (
        <SetupAssistant onCreate={onCreate} />
      )}
    </Face>
  );
}
