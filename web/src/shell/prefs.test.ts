import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyDisplayPrefs, readDisplayPrefs, DISPLAY_KEY_PHONE, DISPLAY_KEY_WIDE } from './displayPrefs';
import { isPhoneLayout, keyboardLikelyOpen } from './layout';
import { applyTheme, readTheme } from './theme';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('theme', () => {
  it.each([
    [{}, undefined, 'clair'],
    [{ 'kuvela-theme': 'sombre' }, undefined, 'sombre'],
    [{ 'kuvela-theme': 'bleu', 'kuvela-theme-u1': 'sombre' }, 'u1', 'sombre'],
    [{ 'kuvela-theme': 'clair', 'kuvela-theme-u1': 'sombre' }, 'u1', 'clair'],
    [{ 'kuvela-theme-u1': 'sombre' }, undefined, 'clair'],
  ])('reads %j for %s', (stored, account, expected) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    expect(readTheme(account)).toBe(expected);
  });

  it.each([
    [true, {}, 'sombre'],
    [false, {}, 'clair'],
    [true, { 'kuvela-theme': 'clair' }, 'clair'],
  ])('follows a dark system theme (%s) until a choice is stored: %j', (dark, stored, expected) => {
    vi.spyOn(window, 'matchMedia').mockImplementation((query: string) => ({ matches: dark && query === '(prefers-color-scheme: dark)' }) as MediaQueryList);
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    expect(readTheme()).toBe(expected);
  });

  it('applies to the root and both keys, and survives a broken storage', () => {
    applyTheme('sombre', 'u1');
    expect(document.documentElement.getAttribute('data-theme')).toBe('sombre');
    expect(localStorage.getItem('kuvela-theme-u1')).toBe('sombre');
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readTheme('u1')).toBe('clair');
    expect(() => applyTheme('clair', 'u1')).not.toThrow();
    expect(document.documentElement.getAttribute('data-theme')).toBe('clair');
  });
});

describe('display preferences', () => {
  it.each([
    ['nothing stored, wide', null, false, [44, 8]],
    ['nothing stored, phone', null, true, [40, 2]],
    ['too large', { hauteurChampPx: 90, espacementLibellePx: 30 }, false, [56, 16]],
    ['too small', { hauteurChampPx: 12, espacementLibellePx: 1 }, false, [40, 2]],
    ['zero takes the default', { hauteurChampPx: 0, espacementLibellePx: 0 }, false, [44, 8]],
    ['damaged', '{oops', false, [44, 8]],
  ])('%s', (_n, stored, phone, [h, g]) => {
    const key = phone ? DISPLAY_KEY_PHONE : DISPLAY_KEY_WIDE;
    if (stored !== null) localStorage.setItem(key, typeof stored === 'string' ? stored : JSON.stringify(stored));
    const p = readDisplayPrefs(phone as boolean);
    expect([p.hauteurChampPx, p.espacementLibellePx]).toEqual([h, g]);
  });

  it('rewrites untouched wide values on a phone, under both keys', () => {
    localStorage.setItem(`${DISPLAY_KEY_PHONE}-u1`, JSON.stringify({ hauteurChampPx: 44, espacementLibellePx: 8 }));
    const p = readDisplayPrefs(true, 'u1');
    expect([p.hauteurChampPx, p.espacementLibellePx]).toEqual([40, 2]);
    for (const key of [DISPLAY_KEY_PHONE, `${DISPLAY_KEY_PHONE}-u1`]) {
      expect(JSON.parse(localStorage.getItem(key)!)).toEqual({
        hauteurChampPx: 40,
        espacementLibellePx: 2,
        personnaliseParUtilisateur: false,
        versionSchema: 2,
      });
    }
  });

  it('keeps a 44/8 chosen by the user on a phone, and the account entry wins over the device', () => {
    localStorage.setItem(DISPLAY_KEY_PHONE, JSON.stringify({ hauteurChampPx: 50, espacementLibellePx: 4 }));
    localStorage.setItem(
      `${DISPLAY_KEY_PHONE}-u1`,
      JSON.stringify({ hauteurChampPx: 44, espacementLibellePx: 8, personnaliseParUtilisateur: true }),
    );
    const p = readDisplayPrefs(true, 'u1');
    expect([p.hauteurChampPx, p.espacementLibellePx, p.personnaliseParUtilisateur]).toEqual([44, 8, true]);
    expect(readDisplayPrefs(true).hauteurChampPx).toBe(50);
  });

  it('clamps when applying and sets the style properties', () => {
    applyDisplayPrefs({ hauteurChampPx: 70, espacementLibellePx: -3 }, false, 'u1');
    const style = document.documentElement.style;
    expect(style.getPropertyValue('--kuvela-field-height')).toBe('56px');
    expect(style.getPropertyValue('--kuvela-label-gap')).toBe('2px');
    expect(JSON.parse(localStorage.getItem(`${DISPLAY_KEY_WIDE}-u1`)!).hauteurChampPx).toBe(56);
  });
});

describe('layout', () => {
  it.each([
    [{ width: 639, height: 900, coarsePointer: false }, true],
    [{ width: 640, height: 900, coarsePointer: false }, false],
    [{ width: 900, height: 420, coarsePointer: true }, true],
    [{ width: 900, height: 420, coarsePointer: false }, false],
    [{ width: 1000, height: 420, coarsePointer: true }, false],
    [{ width: 0, documentWidth: 360, coarsePointer: false }, true],
    [{ coarsePointer: true }, false],
  ])('%j → phone %s', (m, phone) => {
    expect(isPhoneLayout(m)).toBe(phone);
  });

  it('sees the phone keyboard from the viewport or a focused text entry', () => {
    const input = document.createElement('input');
    const box = document.createElement('input');
    box.type = 'checkbox';
    expect(keyboardLikelyOpen(360, 740, 400, null)).toBe(true);
    expect(keyboardLikelyOpen(360, 740, 740, input)).toBe(true);
    expect(keyboardLikelyOpen(360, 740, 740, box)).toBe(false);
    expect(keyboardLikelyOpen(800, 740, 300, input)).toBe(false);
  });
});
