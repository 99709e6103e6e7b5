import { readKey, writeKey } from '../app';

export interface DisplayPrefs {
  hauteurChampPx: number;
  espacementLibellePx: number;
  personnaliseParUtilisateur: boolean;
  versionSchema: number;
}

export const DISPLAY_KEY_WIDE = 'kuvela-form-affichage';
export const DISPLAY_KEY_PHONE = 'kuvela-form-affichage-android';
const SCHEMA_VERSION = 2;

const HEIGHT_RANGE = [40, 56] as const;
const GAP_RANGE = [2, 16] as const;

export function defaultDisplayPrefs(phone: boolean): DisplayPrefs {
  return {
    hauteurChampPx: phone ? 40 : 44,
    espacementLibellePx: phone ? 2 : 8,
    personnaliseParUtilisateur: false,
    versionSchema: SCHEMA_VERSION,
  };
}

function clampOr(value: unknown, [min, max]: readonly [number, number], fallback: number): number {
  const n = typeof value === 'number' ? value : Number(value);
  if (!Number.isFinite(n) || n === 0) return fallback;
  return Math.min(max, Math.max(min, Math.round(n)));
}

export function clampDisplayPrefs(raw: Partial<DisplayPrefs> | null | undefined, phone: boolean): DisplayPrefs {
  const d = defaultDisplayPrefs(phone);
  return {
    hauteurChampPx: clampOr(raw?.hauteurChampPx, HEIGHT_RANGE, d.hauteurChampPx),
    espacementLibellePx: clampOr(raw?.espacementLibellePx, GAP_RANGE, d.espacementLibellePx),
    personnaliseParUtilisateur: raw?.personnaliseParUtilisateur === true,
    versionSchema: SCHEMA_VERSION,
  };
}

function keysFor(phone: boolean, accountId?: string | null): string[] {
  const device = phone ? DISPLAY_KEY_PHONE : DISPLAY_KEY_WIDE;
  return accountId ? [`${device}-${accountId}`, device] : [device];
}

function storedRecord(keys: string[]): Partial<DisplayPrefs> | null | 'damaged' {
  for (const key of keys) {
    const text = readKey(key);
    if (text === null) continue;
    try {
      const parsed: unknown = JSON.parse(text);
      return parsed && typeof parsed === 'object' ? (parsed as Partial<DisplayPrefs>) : 'damaged';
    } catch {
      return 'damaged';
    }
  }
  return null;
}

function writeRecord(prefs: DisplayPrefs, phone: boolean, accountId?: string | null): void {
  const text = JSON.stringify({
    hauteurChampPx: prefs.hauteurChampPx,
    espacementLibellePx: prefs.espacementLibellePx,
    personnaliseParUtilisateur: prefs.personnaliseParUtilisateur,
    versionSchema: SCHEMA_VERSION,
  });
  for (const key of keysFor(phone, accountId)) writeKey(key, text);
}

/**
 * Phones once stored the wide defaults (44/8); an untouched record holding exactly those is
 * rewritten to the phone defaults so small screens get their compact form.
 */
export function readDisplayPrefs(phone: boolean, accountId?: string | null): DisplayPrefs {
  const stored = storedRecord(keysFor(phone, accountId));
  if (stored === null || stored === 'damaged') return defaultDisplayPrefs(phone);
  if (
    phone &&
    stored.personnaliseParUtilisateur !== true &&
    stored.hauteurChampPx === 44 &&
    stored.espacementLibellePx === 8
  ) {
    const rewritten = defaultDisplayPrefs(true);
    writeRecord(rewritten, true, accountId);
    return rewritten;
  }
  return clampDisplayPrefs(stored, phone);
}

export function applyDisplayPrefs(prefs: Partial<DisplayPrefs>, phone: boolean, accountId?: string | null): DisplayPrefs {
  const clamped = clampDisplayPrefs(prefs, phone);
  const root = document.documentElement.style;
  root.setProperty('--kuvela-field-height', `${clamped.hauteurChampPx}px`);
  root.setProperty('--kuvela-label-gap', `${clamped.espacementLibellePx}px`);
  writeRecord(clamped, phone, accountId);
  return clamped;
}
