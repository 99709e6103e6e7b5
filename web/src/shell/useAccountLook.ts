import { useCallback, useEffect, useState } from 'preact/hooks';
import { applyDisplayPrefs, readDisplayPrefs } from './displayPrefs';
import { applyTheme, otherTheme, readTheme, type Theme } from './theme';

/** The theme and display preferences of the signed-in account, applied as the account or the layout changes. */
export function useAccountLook(accountId: string | null, phone: boolean): { theme: Theme; toggleTheme(): void } {
  const [theme, setTheme] = useState<Theme>(() => readTheme());

  useEffect(() => {
    const t = readTheme(accountId);
    setTheme(t);
    applyTheme(t, accountId);
  }, [accountId]);

  useEffect(() => {
    applyDisplayPrefs(readDisplayPrefs(phone, accountId), phone, accountId);
  }, [phone, accountId]);

  const toggleTheme = useCallback(() => {
    setTheme((t) => {
      const next = otherTheme(t);
      applyTheme(next, accountId);
      return next;
    });
  }, [accountId]);

  return { theme, toggleTheme };
}
