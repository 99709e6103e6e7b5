/**
 * Waiting time imposed after repeated wrong PINs on the unlock screen. The first few
 * mistakes cost nothing (fingers slip); after that the wait doubles up to a minute, which
 * makes trying all million PINs by hand pointless without locking a real user out.
 */
export const FREE_ATTEMPTS = 3;
export const FIRST_DELAY_MS = 2000;
export const MAX_DELAY_MS = 60000;

export function pinDelayMs(failures: number): number {
  if (failures <= FREE_ATTEMPTS) return 0;
  const doublings = failures - FREE_ATTEMPTS - 1;
  return Math.min(MAX_DELAY_MS, FIRST_DELAY_MS * 2 ** Math.min(doublings, 16));
}

export function remainingWaitMs(blockedUntil: number, now: number): number {
  return Math.max(0, blockedUntil - now);
}

export function waitMessage(remainingMs: number): string {
  const seconds = Math.ceil(remainingMs / 1000);
  return `Trop de tentatives erronées. Patientez ${seconds} seconde${seconds > 1 ? 's' : ''} avant de réessayer.`;
}
