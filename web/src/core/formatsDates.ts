/** Outcome of a date check; `iso` is present only after a full successful check. */
export interface DateCheckResult {
  valide: boolean;
  erreur?: string;
  iso?: string;
}

export const DATE_FORMAT_MESSAGE = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
export const DATE_MONTH_MESSAGE = 'Le mois doit être compris entre 01 et 12.';
export const DATE_YEAR_MESSAGE = "L'année doit être comprise entre 1900 et 2100.";
export const DATE_DAY_MESSAGE = 'Le jour doit être compris entre 01 et 31.';
export const DATE_REQUIRED_MESSAGE = 'La date est obligatoire (format JJ/MM/AAAA).';

export function dateMissingMessage(date: string): string {
  return `La date ${date} n'existe pas dans le calendrier.`;
}

const FR_DATE = /^(\d{2})\/(\d{2})\/(\d{4})$/;
const ISO_DATE_START = /^(\d{4})-(\d{2})-(\d{2})/;

function asText(value: unknown): string {
  return typeof value === 'string' ? value : value == null ? '' : String(value);
}

function daysInMonth(year: number, month: number): number {
  // Day 0 of the next month is the last day of this one (UTC avoids DST edges).
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

export function parseDateFr(text: string): DateCheckResult {
  const date = asText(text).trim();
  const match = FR_DATE.exec(date);
  if (!match) return { valide: false, erreur: DATE_FORMAT_MESSAGE };
  const [, dd, mm, yyyy] = match as unknown as [string, string, string, string];
  const day = Number(dd);
  const month = Number(mm);
  const year = Number(yyyy);
  if (month < 1 || month > 12) return { valide: false, erreur: DATE_MONTH_MESSAGE };
  if (year < 1900 || year > 2100) return { valide: false, erreur: DATE_YEAR_MESSAGE };
  if (day < 1 || day > daysInMonth(year, month)) {
    return { valide: false, erreur: dateMissingMessage(date) };
  }
  return { valide: true, iso: `${yyyy}-${mm}-${dd}` };
}

/** Checks a date still being typed: only the parts already complete are judged. */
export function checkDateWhileTyping(text: string, required: boolean): DateCheckResult {
  const date = asText(text).trim();
  if (date === '') {
    return required ? { valide: false, erreur: DATE_REQUIRED_MESSAGE } : { valide: true };
  }
  const digits = date.replace(/\D/g, '');
  if (digits.length >= 2) {
    const day = Number(digits.slice(0, 2));
    if (day < 1 || day > 31) return { valide: false, erreur: DATE_DAY_MESSAGE };
  }
  if (digits.length >= 4) {
    const month = Number(digits.slice(2, 4));
    if (month < 1 || month > 12) return { valide: false, erreur: DATE_MONTH_MESSAGE };
  }
  if (date.length === 10) return parseDateFr(date);
  return { valide: true };
}

export function maskDateInput(typed: string): string {
  const text = asText(typed);
  if (ISO_DATE_START.test(text.trim())) return isoToFr(text);
  const digits = text.replace(/\D/g, '').slice(0, 8);
  if (digits.length <= 2) return digits;
  if (digits.length <= 4) return `${digits.slice(0, 2)}/${digits.slice(2)}`;
  return `${digits.slice(0, 2)}/${digits.slice(2, 4)}/${digits.slice(4)}`;
}

export function isoToFr(text: string): string {
  const match = ISO_DATE_START.exec(asText(text).trim());
  if (!match) return text;
  const [, yyyy, mm, dd] = match as unknown as [string, string, string, string];
  return `${dd}/${mm}/${yyyy}`;
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** Today's local calendar date (not UTC) as "JJ/MM/AAAA". */
export function todayFr(now: Date = new Date()): string {
  return `${pad2(now.getDate())}/${pad2(now.getMonth() + 1)}/${now.getFullYear()}`;
}

/** Day, month or year part of a "JJ/MM/AAAA" text under the caret position. */
export function dateSegmentAt(caret: number): { start: number; end: number } {
  if (caret <= 2) return { start: 0, end: 2 };
  if (caret <= 5) return { start: 3, end: 5 };
  return { start: 6, end: 10 };
}
