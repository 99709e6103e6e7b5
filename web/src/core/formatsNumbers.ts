import type { FieldSpec, FieldType } from './catalogueTypes';

export const DEFAULT_CURRENCY = 'FCFA';

/** Ordinary, no-break and narrow no-break spaces, all removed when reading a number. */
const SPACES = /[ \u00a0\u202f]/g;

/**
 * Reads a number typed or stored as text: spaces removed, the first comma taken
 * as the decimal point. Anything that does not give a finite number (empty
 * text included) yields undefined.
 */
export function readNumber(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value !== 'string') return undefined;
  const text = value.replace(SPACES, '').replace(',', '.');
  if (text === '') return undefined;
  const n = Number(text);
  return Number.isFinite(n) ? n : undefined;
}

/** Digits of a whole number grouped by three with a plain space. */
export function groupThousands(wholeAbs: number): string {
  const digits = BigInt(Math.trunc(wholeAbs)).toString();
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
}

/** Rounds to a whole unit, halves upwards (2.5 gives 3, -2.5 gives -2). */
export function roundAmount(value: unknown): number {
  const rounded = Math.round(readNumber(value) ?? 0);
  return rounded === 0 ? 0 : rounded;
}

export function formatAmount(n: unknown, currency: string = DEFAULT_CURRENCY): string {
  const rounded = roundAmount(n);
  const sign = rounded < 0 ? '-' : '';
  return `${sign}${groupThousands(Math.abs(rounded))} ${currency}`;
}

const NOT_MONEY_FRAGMENTS = [
  'pct', 'pourcent', 'taux', 'nb_', 'nombre_', 'quantite', 'qte', 'duree', 'mois', 'jour',
  'heure', 'age', 'note', 'score', 'km', 'kilometr', 'annee',
];

const MONEY_FRAGMENTS = [
  'montant', 'solde', 'total', 'verse', 'attendu', 'arriere', 'avance', 'cout', 'prix',
  'valeur', 'recette', 'charge', 'benefice', 'marge', 'reste', 'acompte', 'tarif', 'frais',
  'cotisation', 'offrande', 'dime', 'loyer', 'salaire', 'caution', 'plafond', 'contrib',
  'part_proprietaire', 'part_conducteur', 'part_chauffeur', 'part_controleur', 'penalite',
  'amende',
];

export function isAmountField(key: string, type: FieldType | string): boolean {
  if (type === 'montant') return true;
  const lower = key.toLowerCase();
  if (NOT_MONEY_FRAGMENTS.some((f) => lower.includes(f))) return false;
  if (type !== 'calcule' && type !== 'entier') return false;
  return MONEY_FRAGMENTS.some((f) => lower.includes(f));
}

function isBlank(value: unknown): boolean {
  return value == null || (typeof value === 'string' && value.trim() === '');
}

/** Whole number in French style: no decimals, thousands grouped by a space. */
function formatWholeNumber(n: number): string {
  const whole = Math.round(Math.abs(n));
  return `${n < 0 && whole !== 0 ? '-' : ''}${groupThousands(whole)}`;
}

export function formatFieldValue(
  field: Pick<FieldSpec, 'cle' | 'type'>,
  value: unknown,
  currency: string = DEFAULT_CURRENCY,
): string {
  if (isAmountField(field.cle, field.type)) return formatAmount(readNumber(value) ?? 0, currency);
  if (isBlank(value)) return '—';
  if (field.type === 'entier') {
    const n = readNumber(value);
    if (n !== undefined) return formatWholeNumber(n);
  }
  return String(value).trim() || '—';
}

/** Text shown in a numeric input: raw while focused, grouped whole part otherwise. */
export function formatNumberInput(value: unknown, focused: boolean): string {
  if (isBlank(value)) return '';
  const raw = String(value);
  if (focused) return raw;
  const n = readNumber(value);
  if (n === undefined) return raw;
  // The sign stays even when the whole part is 0: -0,5 shows as -0, not as a positive 0.
  return `${n < 0 ? '-' : ''}${groupThousands(Math.trunc(Math.abs(n)))}`;
}

/**
 * Whether typed text holds a fractional part: a "," or "." that is not a
 * thousands separator (one followed by exactly three digits, as in "2,000"
 * or "1.250.000"). A whole-number input must refuse it, never read "2,5" as 25.
 */
export function hasTypedFraction(text: string): boolean {
  const kept = String(text ?? '').replace(/[^0-9.,-]/g, '');
  if (!/[.,]/.test(kept)) return false;
  return !/^-?\d+(?:[.,]\d{3})+$/.test(kept);
}

/**
 * Reads what was typed into a whole-number input: spaces and thousands
 * separators are dropped with the other non-digits; undefined means empty or,
 * for text with a fractional part (`hasTypedFraction`), not a whole number.
 */
export function parseNumberInput(text: string): number | undefined {
  if (hasTypedFraction(text)) return undefined;
  const kept = String(text ?? '').replace(/[^0-9-]/g, '');
  if (kept === '' || kept === '-') return undefined;
  const n = Number(kept);
  return Number.isFinite(n) ? n : undefined;
}
