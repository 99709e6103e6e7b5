import { beforeEach, describe, expect, it } from 'vitest';
import { releaseNotesView } from './releaseNotes';
import {
  acknowledgeInstalledVersion,
  isUpdateReminderDue,
  lastUpdateCheckDate,
  readInstalledVersionNotice,
  REMINDER_DELAY_MS,
} from './reminder';
import { ANCHOR_KEY, LAST_CHECK_KEY, LAST_SEEN_VERSION_KEY, WELCOME_VERSION_KEY } from './storageKeys';

const NOW = Date.UTC(2026, 11, 13, 10, 0, 0);

beforeEach(() => localStorage.clear());

describe('isUpdateReminderDue', () => {
  it('first run writes the anchor; due 30 days and one millisecond later with no check', () => {
    expect(isUpdateReminderDue(NOW)).toBe(false);
    expect(localStorage.getItem(ANCHOR_KEY)).toBe(String(NOW));
    expect(isUpdateReminderDue(NOW + REMINDER_DELAY_MS)).toBe(false);
    expect(isUpdateReminderDue(NOW + REMINDER_DELAY_MS + 1)).toBe(true);
  });

  it('a check that read a manifest counts from its own time', () => {
    localStorage.setItem(ANCHOR_KEY, String(NOW - 3 * REMINDER_DELAY_MS));
    localStorage.setItem(LAST_CHECK_KEY, String(NOW));
    expect(isUpdateReminderDue(NOW + REMINDER_DELAY_MS)).toBe(false);
    expect(isUpdateReminderDue(NOW + REMINDER_DELAY_MS + 1)).toBe(true);
  });

  it.each(['abc', '0', '-5'])('an unreadable anchor %s is never due', (value) => {
    localStorage.setItem(ANCHOR_KEY, value);
    expect(isUpdateReminderDue(NOW + 10 * REMINDER_DELAY_MS)).toBe(false);
  });
});

describe('lastUpdateCheckDate', () => {
  it('gives the local date of the last check, or nothing', () => {
    expect(lastUpdateCheckDate()).toBeUndefined();
    localStorage.setItem(LAST_CHECK_KEY, String(new Date(2026, 0, 5, 12).getTime()));
    expect(lastUpdateCheckDate()).toBe('05/01/2026');
    localStorage.setItem(LAST_CHECK_KEY, 'jamais');
    expect(lastUpdateCheckDate()).toBeUndefined();
  });
});

describe('post-update card', () => {
  it.each<[string | null, string | undefined]>([
    ['2.0.5', '2.1.0'],
    [null, undefined],
    ['2.1.0', undefined],
    ['3.0.0', undefined],
  ])('last seen %s greets %s', (lastSeen, greeted) => {
    if (lastSeen !== null) localStorage.setItem(LAST_SEEN_VERSION_KEY, lastSeen);
    expect(readInstalledVersionNotice()).toBe(greeted);
    expect(localStorage.getItem(LAST_SEEN_VERSION_KEY)).toBe('2.1.0');
  });

  it('keeps greeting at every start until acknowledged', () => {
    localStorage.setItem(LAST_SEEN_VERSION_KEY, '2.0.5');
    expect(readInstalledVersionNotice()).toBe('2.1.0');
    expect(readInstalledVersionNotice()).toBe('2.1.0');
    acknowledgeInstalledVersion();
    expect(localStorage.getItem(WELCOME_VERSION_KEY)).toBeNull();
    expect(readInstalledVersionNotice()).toBeUndefined();
  });
});

describe('release notes', () => {
  it('name the installed version in the newest entry', () => {
    const view = releaseNotesView({
      garantie: 'g',
      versions: [
        { version: '1.0.0', date: '02/02/2026', resume: 'r', changements: [] },
        { version: '0.9.0', date: '01/01/2026', resume: 'r', changements: [] },
      ],
    });
    expect(view.versions.map((v) => v.version)).toEqual(['2.1.0', '0.9.0']);
    expect(view).toMatchObject({ slug: 'centre-soins', derniere_version: '2.1.0', date_publication: '02/02/2026' });
    expect(releaseNotesView({ garantie: 'g', versions: [] }).date_publication).toBe('01/12/2026');
  });
});
