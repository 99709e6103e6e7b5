import {
  applyFormulas,
  hasTypedFraction,
  isoToFr,
  parseDateFr,
  randomUuid,
  todayFr,
  type FieldSpec,
  type ModuleSchema,
  type RecordValues,
} from '../core';

export type FormValues = { [cle: string]: unknown };
export type FieldErrors = { [cle: string]: string };

export function draftKey(moduleId: string, practice: boolean): string {
  return `kuvela-draft-${moduleId}-${practice ? 'form' : 'op'}`;
}

function isEmptyValue(value: unknown): boolean {
  return value === undefined || value === null || value === '';
}

function defaultValue(field: FieldSpec): unknown {
  if (field.auto) return field.auto();
  if (field.type === 'date') return todayFr();
  if ((field.type === 'statut' || field.type === 'select') && field.options?.length) {
    return field.options[0];
  }
  return '';
}

/** A draft that cannot be read counts as none. */
export function readDraft(storage: Storage | undefined, key: string): FormValues | undefined {
  try {
    const text = storage?.getItem(key);
    if (!text) return undefined;
    const parsed: unknown = JSON.parse(text);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed)
      ? (parsed as FormValues)
      : undefined;
  } catch {
    return undefined;
  }
}

/** A draft that cannot be written is left out silently: typing goes on. */
export function writeDraft(storage: Storage | undefined, key: string, values: FormValues): void {
  try {
    storage?.setItem(key, JSON.stringify(values));
  } catch {
    /* storage full or refused: the form itself keeps the values */
  }
}

export function removeDraft(storage: Storage | undefined, key: string): void {
  try {
    storage?.removeItem(key);
  } catch {
    /* nothing to clean when storage is unavailable */
  }
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/**
 * Values of a new record: the draft's, with every empty entry taking its default.
 * The record's `id` and `op_uuid` are chosen here and kept in the draft, so a
 * draft that outlives its saved record is recognised, and saving it again is the
 * store's no-op for an operation already applied, never a second record.
 */
export function newRecordValues(module: ModuleSchema, draft: FormValues | undefined): FormValues {
  const values: FormValues = {
    id: nonEmptyText(draft?.id) ?? randomUuid(),
    op_uuid: nonEmptyText(draft?.op_uuid) ?? randomUuid(),
  };
  for (const field of module.champs) {
    const drafted = draft?.[field.cle];
    values[field.cle] = isEmptyValue(drafted) ? defaultValue(field) : drafted;
  }
  return values;
}

/** The id a draft's record will take, when the draft names one. */
export function draftRecordId(draft: FormValues | undefined): string | undefined {
  return nonEmptyText(draft?.id);
}

/** Values of an existing record: one entry per field key plus its id. */
export function editRecordValues(module: ModuleSchema, record: RecordValues): FormValues {
  const values: FormValues = { id: record.id };
  for (const field of module.champs) {
    const value = record[field.cle];
    values[field.cle] = value === undefined || value === null ? '' : value;
  }
  return values;
}

export function baseVersionOf(record: RecordValues): number {
  const version = Number(record.version_enregistrement);
  return Number.isFinite(version) && version >= 1 ? version : 1;
}

export function computedValues(module: ModuleSchema, values: FormValues): FormValues {
  return applyFormulas(module, values);
}

function isBlank(value: unknown): boolean {
  return value === undefined || value === null || String(value).trim() === '';
}

/** One message per field, in field order, checked on the computed values. */
export function validateRecord(module: ModuleSchema, computed: FormValues): FieldErrors {
  const errors: FieldErrors = {};
  for (const field of module.champs) {
    const value = computed[field.cle];
    if (field.obligatoire && isBlank(value)) {
      errors[field.cle] = `Le champ « ${field.libelle} » est obligatoire.`;
    } else if (field.type === 'date' && !isBlank(value)) {
      const check = parseDateFr(String(value));
      if (!check.valide) errors[field.cle] = check.erreur ?? '';
    } else if ((field.type === 'entier' || field.type === 'montant') && !isEmptyValue(value)) {
      if (typeof value === 'string' && hasTypedFraction(value)) {
        errors[field.cle] = `Le champ « ${field.libelle} » attend un nombre entier : « ${value} » n'est pas accepté (pas de décimales).`;
      } else if (Number(value) < 0) errors[field.cle] = `Le champ « ${field.libelle} » ne peut pas être négatif.`;
    }
  }
  return errors;
}

/** What goes to the write path: the computed values, no longer a sample; a new record keeps its chosen id. */
export function recordToStore(computed: FormValues, editingId: string | undefined): FormValues {
  const record: FormValues = { ...computed, est_exemple: false };
  if (editingId !== undefined) record.id = editingId;
  return record;
}

export interface DuplicateReference {
  cle: string;
  reference: string;
  message: string;
}

function recordDay(module: ModuleSchema, record: RecordValues): string {
  const dateField = module.champs.find((field) => field.type === 'date');
  const own = dateField ? String(record[dateField.cle] ?? '').trim() : '';
  if (own) return own;
  return typeof record.cree_le === 'string' ? isoToFr(record.cree_le.slice(0, 10)) : '?';
}

/** The reference of a record: its value in the module's first list column (an indexed column). */
export function referenceValue(module: ModuleSchema, values: FormValues): { cle: string; reference: string } | undefined {
  const cle = module.colonnes[0];
  const reference = cle === undefined ? '' : String(values[cle] ?? '').trim();
  return cle && reference !== '' ? { cle, reference } : undefined;
}

/**
 * Another record of the module, among those that carry the same reference, other than
 * the one being saved and on the same side of practice (practice and real records never
 * share numbering). Two devices may well have made the same number, so this is a
 * warning, never a refusal.
 */
export function duplicateReference(
  module: ModuleSchema,
  sameReference: readonly RecordValues[],
  values: FormValues,
  practice: boolean,
): DuplicateReference | undefined {
  const ref = referenceValue(module, values);
  if (!ref) return undefined;
  const other = sameReference.find(
    (record) =>
      record.id !== values.id &&
      (record.est_formation === true) === practice &&
      String(record[ref.cle] ?? '').trim() === ref.reference,
  );
  if (!other) return undefined;
  return {
    ...ref,
    message: `Ce n° est déjà utilisé par la fiche du ${recordDay(module, other)}. Enregistrez à nouveau pour le garder quand même.`,
  };
}
