import { useEffect, useRef } from 'preact/hooks';
import { IDLE_LOCK_MS } from '../core';
import { readKey, removeKey, writeKey } from '../app';

export const SESSION_KEY = 'kuvela-session-uid';
export const INACTIVITY_CHECK_MS = 15000;

export const REASON_START = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';
export const REASON_MANUAL = 'Session verrouillée manuellement.';
export const REASON_IDLE = "Verrouillage automatique après 15 minutes d'inactivité.";
export const REASON_BACKGROUND = 'Verrouillage automatique après 15 minutes en arrière-plan.';

export function readSessionAccountId(): string | null {
  return readKey(SESSION_KEY, 'session');
}

export function rememberSession(accountId: string): void {
  writeKey(SESSION_KEY, accountId, 'session');
}

export function forgetSession(): void {
  removeKey(SESSION_KEY, 'session');
}

/** Accounts offered on the unlock screen: active ones, the owner first, then by identifier. */
export function unlockCandidates<T extends { actif: boolean; role: string; identifiant: string }>(accounts: T[]): T[] {
  return accounts
    .filter((a) => a.actif === true)
    .sort((a, b) => {
      const ownerFirst = Number(b.role === 'proprietaire') - Number(a.role === 'proprietaire');
      return ownerFirst || a.identifiant.localeCompare(b.identifiant, 'fr');
    });
}

/** How long a page may stay unused, and the reasons given when that time has passed. */
export interface IdleLimits {
  ms: number;
  idleReason: string;
  backgroundReason: string;
}

const MAIN_DEVICE_LIMITS: IdleLimits = { ms: IDLE_LOCK_MS, idleReason: REASON_IDLE, backgroundReason: REASON_BACKGROUND };

/**
 * Locks after a quarter of an hour (or the limit given) without a pointer or key press,
 * checked every 15 s, and at once when the page comes back after as long in the background.
 */
export function useIdleLock(
  active: boolean,
  lock: (reason: string) => void,
  activityReset: number,
  limits: IdleLimits = MAIN_DEVICE_LIMITS,
): void {
  const lastActivity = useRef(Date.now());
  const hiddenSince = useRef<number | null>(null);
  const lockRef = useRef(lock);
  lockRef.current = lock;
  const limitsRef = useRef(limits);
  limitsRef.current = limits;

  useEffect(() => {
    lastActivity.current = Date.now();
  }, [activityReset]);

  useEffect(() => {
    if (!active) return;
    const touch = () => {
      lastActivity.current = Date.now();
    };
    const tick = () => {
      if (Date.now() - lastActivity.current >= limitsRef.current.ms) lockRef.current(limitsRef.current.idleReason);
    };
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') {
        hiddenSince.current = Date.now();
        return;
      }
      const since = hiddenSince.current;
      hiddenSince.current = null;
      if (since !== null && Date.now() - since >= limitsRef.current.ms) lockRef.current(limitsRef.current.backgroundReason);
    };
    window.addEventListener('pointerdown', touch, true);
    window.addEventListener('keydown', touch, true);
    document.addEventListener('visibilitychange', onVisibility);
    const timer = window.setInterval(tick, INACTIVITY_CHECK_MS);
    return () => {
      window.removeEventListener('pointerdown', touch, true);
      window.removeEventListener('keydown', touch, true);
      document.removeEventListener('visibilitychange', onVisibility);
      window.clearInterval(timer);
    };
  }, [active]);
}
