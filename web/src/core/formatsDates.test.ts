import { describe, expect, it } from 'vitest';
import {
  checkDateWhileTyping,
  dateSegmentAt,
  isoToFr,
  maskDateInput,
  parseDateFr,
  todayFr,
} from './formatsDates';

const FORMAT = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
const MONTH = 'Le mois doit être compris entre 01 et 12.';
const YEAR = "L'année doit être comprise entre 1900 et 2100.";
const DAY = 'Le jour doit être compris entre 01 et 31.';

describe('parseDateFr', () => {
  it.each([
    ['29/11/2026', '2026-11-29'],
    [' 05/06/2026 ', '2026-06-05'],
    ['29/02/2024', '2024-02-29'],
    ['01/01/1900', '1900-01-01'],
    ['31/12/2100', '2100-12-31'],
  ])('accepts %j', (text, iso) => {
    expect(parseDateFr(text)).toEqual({ valide: true, iso });
  });

  it.each([
    ['1/1/2026', FORMAT],
    ['2026-11-29', FORMAT],
    ['29/11/26', FORMAT],
    ['29-11-2026', FORMAT],
    ['', FORMAT],
    ['05/13/2026', MONTH],
    ['05/00/2026', MONTH],
    ['05/13/2101', MONTH],
    ['05/12/2101', YEAR],
    ['05/12/1899', YEAR],
    ['31/04/2026', "La date 31/04/2026 n'existe pas dans le calendrier."],
    ['29/02/2026', "La date 29/02/2026 n'existe pas dans le calendrier."],
    ['29/02/2100', "La date 29/02/2100 n'existe pas dans le calendrier."],
    [' 00/05/2026', "La date 00/05/2026 n'existe pas dans le calendrier."],
  ])('refuses %j', (text, erreur) => {
    expect(parseDateFr(text)).toEqual({ valide: false, erreur });
  });

  it('treats a missing value as a badly formatted date', () => {
    expect(parseDateFr(undefined as unknown as string).erreur).toBe(FORMAT);
  });
});

describe('checkDateWhileTyping', () => {
  it.each([
    ['', true, { valide: false, erreur: 'La date est obligatoire (format JJ/MM/AAAA).' }],
    ['  ', false, { valide: true }],
    ['2', true, { valide: true }],
    ['00', true, { valide: false, erreur: DAY }],
    ['32/', true, { valide: false, erreur: DAY }],
    ['29/1', true, { valide: true }],
    ['29/13', true, { valide: false, erreur: MONTH }],
    ['29/02/20', true, { valide: true }],
    ['29/02/2026', true, { valide: false, erreur: "La date 29/02/2026 n'existe pas dans le calendrier." }],
    ['29/11/2026', true, { valide: true, iso: '2026-11-29' }],
  ])('%j (required %s)', (text, required, expected) => {
    expect(checkDateWhileTyping(text, required)).toEqual(expected);
  });
});

describe('date masks', () => {
  it.each([
    ['2', '2'],
    ['29', '29'],
    ['291', '29/1'],
    ['2911', '29/11'],
    ['29112', '29/11/2'],
    ['29112026', '29/11/2026'],
    ['291120261234', '29/11/2026'],
    ['29/11/2026', '29/11/2026'],
    ['29.11.2026', '29/11/2026'],
    ['ab', ''],
    ['2026-11-29', '29/11/2026'],
    [' 2026-11-29T08:15:30.123Z', '29/11/2026'],
  ])('maskDateInput(%j) = %j', (typed, masked) => {
    expect(maskDateInput(typed)).toBe(masked);
  });

  it.each([
    ['2026-11-29', '29/11/2026'],
    ['2026-11-29T08:15:30.123Z', '29/11/2026'],
    ['29/11/2026', '29/11/2026'],
    ['  hier ', '  hier '],
  ])('isoToFr(%j) = %j', (text, expected) => {
    expect(isoToFr(text)).toBe(expected);
  });

  it('selects the day, month or year under the caret', () => {
    expect([0, 2, 3, 5, 6, 10].map(dateSegmentAt)).toEqual([
      { start: 0, end: 2 },
      { start: 0, end: 2 },
      { start: 3, end: 5 },
      { start: 3, end: 5 },
      { start: 6, end: 10 },
      { start: 6, end: 10 },
    ]);
  });
});

describe('todayFr', () => {
  it('writes the local calendar date, zero padded', () => {
    // Instants given in UTC: the centre's zone (UTC+1) is already on the next day.
    expect(todayFr(new Date('2026-01-05T23:30:00Z'))).toBe('06/01/2026');
    expect(todayFr(new Date('2026-11-28T23:01:00Z'))).toBe('29/11/2026');
    expect(todayFr(new Date('2026-12-31T23:00:00Z'))).toBe('01/01/2027');
    expect(parseDateFr(todayFr()).valide).toBe(true);
  });
});
