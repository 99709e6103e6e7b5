import { pinDelayMs } from './pinDelay';
import { readKey, removeKey, writeKey } from '../app';

/** Kept for the window's life so that reloading the page does not reset the wait. */
const ATTEMPTS_KEY = 'kuvela-pin-attente-v1';

export interface PinAttempts {
  echecs: number;
  jusqua: number;
}

export function readAttempts(): PinAttempts {
  try {
    const raw = JSON.parse(readKey(ATTEMPTS_KEY, 'session') ?? 'null') as Partial<PinAttempts> | null;
    const echecs = Number(raw?.echecs);
    const jusqua = Number(raw?.jusqua);
    return {
      echecs: Number.isFinite(echecs) && echecs > 0 ? echecs : 0,
      jusqua: Number.isFinite(jusqua) ? jusqua : 0,
    };
  } catch {
    return { echecs: 0, jusqua: 0 };
  }
}

export function recordFailure(now: number): PinAttempts {
  const echecs = readAttempts().echecs + 1;
  const next = { echecs, jusqua: now + pinDelayMs(echecs) };
  writeKey(ATTEMPTS_KEY, JSON.stringify(next), 'session');
  return next;
}

export function clearAttempts(): void {
  removeKey(ATTEMPTS_KEY, 'session');
}
