import type { WifiStatus } from '../../bridge';
import type { TeamAccount } from '../../core';
import type { ConflictQueue } from '../conflicts/queue';
import type { SnapshotFallbacks } from '../snapshot';

/** What the team screen reads from and asks of the shell that holds the team's state. */
export interface TeamBindings {
  accounts: readonly TeamAccount[];
  reloadAccounts(): Promise<void>;
  setInvitations(list: unknown[]): void;
  setWifiStatus(status: WifiStatus): void;
  /** One exchange with the running server at once. */
  exchangeNow(): Promise<void>;
  snapshotFallbacks: SnapshotFallbacks;
  conflicts: ConflictQueue;
}
