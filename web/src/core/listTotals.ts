// Totals under a list of records, shared by the phone list and the list
// documents. Sample records are shown but never counted, as the indicators
// do; only amounts that add up are totalled; an amount with a direction (a
// cash movement) gives entries, exits and the balance, never one sum of both.

import type { FieldSpec, RecordValues } from './catalogueTypes';
import { formatAmount, isAmountField, readNumber } from './formatsNumbers';

export type ColumnTotal =
  | { readonly kind: 'somme'; readonly total: number }
  | { readonly kind: 'sens'; readonly entrees: number; readonly sorties: number; readonly solde: number };

export function isSampleRecord(record: RecordValues): boolean {
  return record.est_exemple === true;
}

/** The records a total counts: every one that is not a sample. */
export function countedRecords(records: readonly RecordValues[]): RecordValues[] {
  return records.filter((record) => !isSampleRecord(record));
}

/** True for an amount column whose values add up. */
export function isTotalled(field: FieldSpec | undefined): field is FieldSpec {
  return !!field && isAmountField(field.cle, field.type) && field.totalisation !== 'aucun';
}

const hundredths = (n: number) => Math.round(n * 100) / 100;

/** The total of one column over the counted records, or null when it does not add up. */
export function columnTotal(field: FieldSpec | undefined, records: readonly RecordValues[]): ColumnTotal | null {
  if (!isTotalled(field)) return null;
  const counted = countedRecords(records);
  const value = (record: RecordValues) => readNumber(record[field.cle]) ?? 0;
  const direction = field.totalisation;
  if (typeof direction !== 'function') {
    return { kind: 'somme', total: hundredths(counted.reduce((sum, r) => sum + value(r), 0)) };
  }
  let entrees = 0;
  let sorties = 0;
  for (const record of counted) {
    const sign = direction(record);
    if (sign > 0) entrees += value(record);
    if (sign < 0) sorties += value(record);
  }
  return { kind: 'sens', entrees: hundredths(entrees), sorties: hundredths(sorties), solde: hundredths(entrees - sorties) };
}

/** The total as text; a directed total takes three lines. */
export function formatColumnTotal(total: ColumnTotal | null, currency: string): string {
  if (!total) return '';
  if (total.kind === 'somme') return formatAmount(total.total, currency);
  return [
    `Entrées : ${formatAmount(total.entrees, currency)}`,
    `Sorties : ${formatAmount(total.sorties, currency)}`,
    `Solde : ${formatAmount(total.solde, currency)}`,
  ].join('\n');
}
