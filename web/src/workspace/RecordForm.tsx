import type { JSX } from 'preact';
import { useEffect, useMemo, useRef } from 'preact/hooks';
import { fieldPresentation, type FieldSpec, type ModuleSchema } from '../core';
import { FieldInput } from './FieldInput';
import type { FieldErrors, FormValues } from './formLogic';
import { useWindowWidth } from './hooks';
import { formWidthMode, phoneColumns, wideLayout, type FieldLayoutSlot } from './layout';

interface RecordFormProps {
  module: ModuleSchema;
  currency: string;
  values: FormValues;
  errors: FieldErrors;
  isNew: boolean;
  /** The form opened with a kept draft. */
  restored: boolean;
  practice: boolean;
  saving: boolean;
  onChange(cle: string, value: unknown): void;
  onClearDraft(): void;
  onSave(): void;
  onCancel(): void;
  onPractise(): void;
}

/** The id of the control a label points to (a date field has its own). */
const DATE_COLUMN_MIN = '12.5rem';

function controlId(field: FieldSpec): string {
  return field.type === 'date' ? field.cle : `f-${field.cle}`;
}

/**
 * A save that found errors moves the focus to the first invalid field. Correcting a field only
 * ever removes errors, so a smaller set means the user is typing: the focus stays with them.
 */
function useFocusFirstInvalid(module: ModuleSchema, errors: FieldErrors) {
  const previous = useRef(errors);
  useEffect(() => {
    const before = Object.keys(previous.current).length;
    const now = Object.keys(errors).length;
    const fresh = errors !== previous.current && now > 0 && now >= before;
    previous.current = errors;
    if (!fresh) return;
    const first = module.champs.find((f) => errors[f.cle]);
    if (first) document.getElementById(controlId(first))?.focus();
  }, [errors, module]);
}

function ErrorSummary({ module, errors }: { module: ModuleSchema; errors: FieldErrors }) {
  const invalid = module.champs.filter((f) => errors[f.cle]);
  if (invalid.length === 0) return null;
  return (
    <div class="kuvela-error kuvela-ws-error-summary" role="alert" data-testid="resume-erreurs-formulaire">
      {invalid.length === 1 ? 'Un champ est à corriger :' : `${invalid.length} champs sont à corriger :`}
      <ul>
        {invalid.map((f) => (
          <li key={f.cle}>
            <a
              href={`#${controlId(f)}`}
              onClick={(event) => {
                event.preventDefault();
                document.getElementById(controlId(f))?.focus();
              }}
            >
              {f.libelle}
            </a>
          </li>
        ))}
      </ul>
    </div>
  );
}

function isNumeric(field: FieldSpec): boolean {
  return field.type === 'entier' || field.type === 'montant';
}

export function RecordForm(props: RecordFormProps) {
  const { module, currency, values, errors } = props;
  const mode = formWidthMode(useWindowWidth());
  const presentations = useMemo(
    () => new Map(module.champs.map((f) => [f.cle, fieldPresentation(f, currency)])),
    [module, currency],
  );
  const slots = useMemo(() => new Map(wideLayout(module.champs).map((s) => [s.cle, s])), [module]);
  const columns = useMemo(() => phoneColumns(module.champs, currency), [module, currency]);
  useFocusFirstInvalid(module, errors);

  const input = (field: FieldSpec, slot: FieldLayoutSlot | undefined) => (
    <FieldInput
      field={field}
      presentation={presentations.get(field.cle)!}
      value={values[field.cle]}
      currency={currency}
      error={errors[field.cle]}
      centred={mode === 'rows' && isNumeric(field) && slot?.profil === 'compact'}
      onChange={(value) => props.onChange(field.cle, value)}
    />
  );

  const cellStyle = (field: FieldSpec): JSX.CSSProperties | undefined => {
    if (mode === 'rows') return undefined;
    if (mode === 'phone' && columns[field.cle] === 'half') return { gridColumn: 'span 1' };
    return { gridColumn: '1 / -1' };
  };

  // A date column keeps room for a whole "jj/mm/aaaa" beside its calendar button.
  const rowColumns = (row: FieldSpec[]) =>
    row
      .map((field) => `minmax(${field.type === 'date' ? DATE_COLUMN_MIN : '0'}, ${slots.get(field.cle)!.pourcentage}fr)`)
      .join(' ');

  const rows: FieldSpec[][] = [];
  for (const field of module.champs) (rows[slots.get(field.cle)!.ligneIndex] ??= []).push(field);

  const onSubmit = (event: Event) => {
    event.preventDefault();
    props.onSave();
  };
  const title = `${props.isNew ? 'Enregistrer' : 'Modifier'} — ${module.objetCentral}`;

  return (
    <form class="kuvela-card kuvela-ws-form" onSubmit={onSubmit} noValidate>
      <div class="kuvela-ws-form-head">
        <h2>{title}</h2>
        {props.isNew && !props.practice && (
          <button type="button" class="kuvela-btn kuvela-btn-gold" data-testid="btn-entrainer-formulaire" onClick={props.onPractise}>
            S'entraîner sur ce formulaire
          </button>
        )}
      </div>
      {props.restored && (
        <div class="kuvela-info-box kuvela-ws-draft-line" role="status" data-testid="ligne-brouillon-restaure">
          <span>Brouillon restauré</span>
          <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid="btn-vider-formulaire" onClick={props.onClearDraft}>
            Vider le formulaire
          </button>
        </div>
      )}
      <ErrorSummary module={module} errors={errors} />
      {mode === 'rows' ? (
        rows.map((row, i) => (
          <div key={i} class="kuvela-ws-form-row" style={{ gridTemplateColumns: rowColumns(row) }}>
            {row.map((field) => (
              <div key={field.cle} class="kuvela-ws-form-cell" style={cellStyle(field)}>
                {input(field, slots.get(field.cle))}
              </div>
            ))}
          </div>
        ))
      ) : (
        <div class={mode === 'phone' ? 'kuvela-ws-form-grid kuvela-ws-form-phone' : 'kuvela-ws-form-grid'}>
          {module.champs.map((field) => (
            <div key={field.cle} class="kuvela-ws-form-cell" style={cellStyle(field)}>
              {input(field, undefined)}
            </div>
          ))}
        </div>
      )}
      <div class="kuvela-actions kuvela-ws-form-foot">
        <button type="button" class="kuvela-btn" onClick={props.onCancel}>Annuler</button>
        <button type="submit" class="kuvela-btn kuvela-btn-primary" data-testid="bouton-enregistrer" disabled={props.saving}>
          {props.isNew ? 'Enregistrer' : 'Mettre à jour'}
        </button>
      </div>
    </form>
  );
}
