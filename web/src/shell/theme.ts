import { readKey, writeKey } from '../app';

export type Theme = 'clair' | 'sombre';

export const THEME_KEY = 'kuvela-theme';

function validTheme(value: string | null): Theme | null {
  return value === 'clair' || value === 'sombre' ? value : null;
}

/** The device's last choice wins over the account's; anything unreadable gives the light theme. */
export function readTheme(accountId?: string | null): Theme {
  const device = validTheme(readKey(THEME_KEY));
  if (device) return device;
  if (accountId) {
    const own = validTheme(readKey(`${THEME_KEY}-${accountId}`));
    if (own) return own;
  }
  return 'clair';
}

export function applyTheme(theme: Theme, accountId?: string | null): void {
  document.documentElement.setAttribute('data-theme', theme);
  writeKey(THEME_KEY, theme);
  if (accountId) writeKey(`${THEME_KEY}-${accountId}`, theme);
}

export function otherTheme(theme: Theme): Theme {
  return theme === 'clair' ? 'sombre' : 'clair';
}
