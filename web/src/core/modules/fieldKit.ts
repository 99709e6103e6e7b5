import type { FieldSpec, RecordValues } from '../catalogueTypes';
import { readNumber, todayFr } from '../formats';

/** A missing, empty or unreadable numeric value counts as 0 in every formula. */
export function num(record: RecordValues, cle: string): number {
  return readNumber(record[cle]) ?? 0;
}

export const CANCELLED_STATUS = 'Annulée';

export function isCancelled(record: RecordValues): boolean {
  return record.statut === CANCELLED_STATUS;
}

/** Sum of a numeric field over the records that are not cancelled. */
export function sumNotCancelled(cle: string) {
  return (records: readonly RecordValues[]): number =>
    records.reduce((total, r) => (isCancelled(r) ? total : total + num(r, cle)), 0);
}

export function countWithStatus(statut: string) {
  return (records: readonly RecordValues[]): number =>
    records.filter((r) => r.statut === statut).length;
}

export function countAll(records: readonly RecordValues[]): number {
  return records.length;
}

/**
 * "{PREFIX}-{year}-{last four digits of the epoch milliseconds}". Not unique:
 * two records created 10 s apart in the same year share it, which is accepted.
 */
export function generateReference(prefix: string, now: Date = new Date()): string {
  const digits = String(now.getTime()).slice(-4).padStart(4, '0');
  return `${prefix}-${now.getFullYear()}-${digits}`;
}

/** The first field of every module: its generated reference. */
export function referenceField(cle: string, libelle: string, prefix: string): FieldSpec {
  return {
    cle,
    libelle,
    type: 'texte',
    obligatoire: true,
    court: true,
    auto: () => generateReference(prefix),
  };
}

/** The second field of every module: a date that starts as today. */
export function todayField(cle: string, libelle: string): FieldSpec {
  return { cle, libelle, type: 'date', obligatoire: true, court: true, auto: todayFr };
}

export function requiredField(
  cle: string,
  libelle: string,
  type: FieldSpec['type'],
  extra: Partial<Pick<FieldSpec, 'court' | 'options' | 'totalisation'>> = {},
): FieldSpec {
  return { cle, libelle, type, obligatoire: true, court: true, ...extra };
}

/** A read-only value the form recomputes from the other fields. */
export function computedField(cle: string, libelle: string, calcule: (record: RecordValues) => number): FieldSpec {
  return { cle, libelle, type: 'calcule', obligatoire: false, court: true, calcule };
}

export function notesField(libelle: string): FieldSpec {
  return { cle: 'observations', libelle, type: 'textarea', obligatoire: false, court: false };
}

export function a4Document(id: string, nom: string) {
  return { id, nom, format: 'A4', signable: true } as const;
}
