import type { TeamAccount } from '../core';
import { readSessionAccountId, REASON_START } from './sessionLock';

/** The main device's accounts and which of them holds the session. */
export interface Session {
  ready: boolean;
  accounts: TeamAccount[];
  current: TeamAccount | null;
  locked: boolean;
  lockReason: string;
}

export const NOT_READY: Session = { ready: false, accounts: [], current: null, locked: false, lockReason: '' };

/** Start-up decision: the session key must name an active account to open unlocked. */
export function sessionFromAccounts(accounts: TeamAccount[]): Session {
  if (accounts.length === 0) return { ready: true, accounts, current: null, locked: false, lockReason: '' };
  const remembered = readSessionAccountId();
  const unlocked = accounts.find((a) => a.id === remembered && a.actif === true);
  if (unlocked) return { ready: true, accounts, current: unlocked, locked: false, lockReason: '' };
  return { ready: true, accounts, current: accounts[0]!, locked: true, lockReason: REASON_START };
}
