import { readKey, removeKey, writeKey } from '../app';
import { CURRENT_VERSION } from './config';
import { ANCHOR_KEY, LAST_CHECK_KEY, LAST_SEEN_VERSION_KEY, WELCOME_VERSION_KEY } from './storageKeys';
import { compareVersions } from './versions';

/** 30 days, counted as 720 hours. */
export const REMINDER_DELAY_MS = 2592000000;

function storedInstant(key: string): number | undefined {
  const value = Number(readKey(key));
  return Number.isFinite(value) && value > 0 ? value : undefined;
}

/** True when no manifest was read for 30 days (counted from the first run on this device). */
export function isUpdateReminderDue(now: number = Date.now()): boolean {
  const lastCheck = storedInstant(LAST_CHECK_KEY);
  if (lastCheck !== undefined) return now - lastCheck > REMINDER_DELAY_MS;
  if (readKey(ANCHOR_KEY) === null) {
    writeKey(ANCHOR_KEY, String(now));
    return false;
  }
  const anchor = storedInstant(ANCHOR_KEY);
  return anchor !== undefined && now - anchor > REMINDER_DELAY_MS;
}

/** The local date (JJ/MM/AAAA) of the last check that read a manifest, or undefined. */
export function lastUpdateCheckDate(): string | undefined {
  const lastCheck = storedInstant(LAST_CHECK_KEY);
  if (lastCheck === undefined) return undefined;
  const date = new Date(lastCheck);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getDate())}/${two(date.getMonth() + 1)}/${date.getFullYear()}`;
}

/** The newly installed version to greet once per start until acknowledged, or undefined. */
export function readInstalledVersionNotice(): string | undefined {
  if (readKey(WELCOME_VERSION_KEY) === CURRENT_VERSION) return CURRENT_VERSION;
  const lastSeen = readKey(LAST_SEEN_VERSION_KEY);
  if (lastSeen !== null && lastSeen !== CURRENT_VERSION && compareVersions(CURRENT_VERSION, lastSeen) === 1) {
    writeKey(WELCOME_VERSION_KEY, CURRENT_VERSION);
    writeKey(LAST_SEEN_VERSION_KEY, CURRENT_VERSION);
    return CURRENT_VERSION;
  }
  writeKey(LAST_SEEN_VERSION_KEY, CURRENT_VERSION);
  return undefined;
}

export function acknowledgeInstalledVersion(): void {
  removeKey(WELCOME_VERSION_KEY);
  writeKey(LAST_SEEN_VERSION_KEY, CURRENT_VERSION);
}
