import { useState } from 'preact/hooks';
import type { ModuleSchema, RecordValues } from '../core';
import {
  baseVersionOf,
  computedValues,
  draftKey,
  draftRecordId,
  editRecordValues,
  newRecordValues,
  readDraft,
  recordToStore,
  removeDraft,
  validateRecord,
  writeDraft,
  type DuplicateReference,
  type FieldErrors,
  type FormValues,
} from './formLogic';
import type { WriteOutcome } from './writePath';

export interface FormState {
  /** Values with every computed field recomputed: what is shown and saved. */
  values: FormValues;
  errors: FieldErrors;
  dirty: boolean;
  editingId?: string;
  baseVersion?: number;
  original?: RecordValues;
  /** A new record's form opened with a kept draft. */
  restored?: boolean;
  /** A reference the user was warned about and may keep by saving again. */
  warnedReference?: string;
}

export const READ_ONLY_CREATE = "Rôle Lecteur : la création d'enregistrements n'est pas autorisée.";
export const READ_ONLY_EDIT = "Rôle Lecteur : la modification n'est pas autorisée.";
export const READ_ONLY_SAVE = 'Rôle Lecteur : enregistrement refusé (lecture seule).';
export const NOT_APPLIED = 'Enregistrement non appliqué.';
export const CREATED = 'Enregistrement créé avec succès.';
export const UPDATED = 'Modifications enregistrées.';

interface FormControllerOptions {
  module: ModuleSchema;
  practice: boolean;
  canWrite: boolean;
  storage: Storage | undefined;
  /** Whether a record with this id is stored already (a draft that outlived its save). */
  isStored(id: string): Promise<boolean>;
  /** Another record of the module with the same reference, if any. */
  duplicateOf(values: FormValues): Promise<DuplicateReference | undefined>;
  write(values: FormValues, baseVersion: number | undefined, previous: RecordValues | undefined): Promise<WriteOutcome>;
  showMessage(message: string): void;
  /** Stored: the workspace returns to the list and reloads. */
  onStored(message: string): void;
  /** Refused after a version conflict: the form closes without keeping the changes. */
  onConflict(): void;
}

function safeStorage(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

export function defaultStorage(): Storage | undefined {
  return typeof window === 'undefined' ? undefined : safeStorage();
}

function isFormState(value: unknown): value is FormState {
  if (!value || typeof value !== 'object') return false;
  const { values } = value as { values?: unknown };
  return !!values && typeof values === 'object' && !Array.isArray(values);
}

/** A date input's own result replaces the message of the last save attempt as soon as it is typed in. */
function withoutDateError(module: ModuleSchema, errors: FieldErrors, cle: string): FieldErrors {
  const isDate = module.champs.some((field) => field.cle === cle && field.type === 'date');
  if (!isDate || !(cle in errors)) return errors;
  const { [cle]: _replaced, ...rest } = errors;
  return rest;
}

export function useFormController(options: FormControllerOptions) {
  const { module, practice, canWrite, storage } = options;
  const [form, setForm] = useState<FormState | null>(null);
  const [saving, setSaving] = useState(false);
  const key = draftKey(module.id, practice);

  const openNew = async (): Promise<boolean> => {
    if (!canWrite) {
      options.showMessage(READ_ONLY_CREATE);
      return false;
    }
    let draft = readDraft(storage, key);
    const draftId = draftRecordId(draft);
    if (draftId !== undefined && (await options.isStored(draftId).catch(() => false))) {
      removeDraft(storage, key);
      draft = undefined;
    }
    const values = computedValues(module, newRecordValues(module, draft));
    setForm({ values, errors: {}, dirty: false, restored: draft !== undefined });
    return true;
  };

  /** Empties a restored form: the draft goes, and the form starts afresh as a new record. */
  const clearDraft = () => {
    removeDraft(storage, key);
    setForm({ values: computedValues(module, newRecordValues(module, undefined)), errors: {}, dirty: false });
  };

  const openEdit = (record: RecordValues): boolean => {
    if (!canWrite) {
      options.showMessage(READ_ONLY_EDIT);
      return false;
    }
    setForm({
      values: computedValues(module, editRecordValues(module, record)),
      errors: {},
      dirty: false,
      editingId: String(record.id),
      baseVersion: baseVersionOf(record),
      original: record,
    });
    return true;
  };

  const change = (cle: string, value: unknown) => {
    setForm((current) => {
      if (!current) return current;
      const values = computedValues(module, { ...current.values, [cle]: value });
      if (current.editingId === undefined) writeDraft(storage, key, values);
      return { ...current, values, errors: withoutDateError(module, current.errors, cle), dirty: true };
    });
  };

  /** Returns true when the record was stored. */
  const save = async (): Promise<boolean> => {
    if (!form || saving) return false;
    if (!canWrite) {
      options.showMessage(READ_ONLY_SAVE);
      return false;
    }
    const errors = validateRecord(module, form.values);
    if (Object.keys(errors).length > 0) {
      setForm({ ...form, errors });
      return false;
    }
    const duplicate = await options.duplicateOf(form.values).catch(() => undefined);
    if (duplicate && form.warnedReference !== duplicate.reference) {
      setForm({ ...form, errors: { [duplicate.cle]: duplicate.message }, warnedReference: duplicate.reference });
      return false;
    }
    setSaving(true);
    const outcome = await options.write(recordToStore(form.values, form.editingId), form.baseVersion, form.original);
    setSaving(false);
    if (!outcome.ok) {
      options.showMessage(outcome.message || NOT_APPLIED);
      setForm({ ...form, errors: {} });
      if (outcome.conflit) {
        setForm(null);
        options.onConflict();
      }
      return false;
    }
    if (form.editingId === undefined) removeDraft(storage, key);
    setForm(null);
    options.onStored(outcome.message || (form.editingId === undefined ? CREATED : UPDATED));
    return true;
  };

  /** Reopens a form put aside by a lock, exactly as it was left. */
  const restore = (held: unknown): boolean => {
    if (!isFormState(held)) return false;
    setForm({ ...held, errors: held.errors ?? {}, dirty: true });
    return true;
  };

  return { form, saving, openNew, openEdit, clearDraft, restore, change, save, close: () => setForm(null) };
}

export type FormController = ReturnType<typeof useFormController>;
