import { useState } from 'preact/hooks';
import {
  formatFieldValue,
  formatNumberInput,
  hasTypedFraction,
  parseNumberInput,
  type FieldPresentation,
  type FieldSpec,
} from '../core';
import { DateInput } from './DateInput';

interface FieldInputProps {
  field: FieldSpec;
  presentation: FieldPresentation;
  value: unknown;
  currency: string;
  error?: string;
  centred: boolean;
  onChange(value: unknown): void;
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** Text with a fractional part is kept as typed, so that saving can name the field and the input still shows it. */
function numberValue(text: string): unknown {
  return hasTypedFraction(text) ? text : parseNumberInput(text) ?? '';
}

function shownNumber(value: unknown): string {
  return typeof value === 'string' && hasTypedFraction(value) ? value : formatNumberInput(value, false);
}

/** The field's hint, then its own message when it has one. */
function describedBy(cle: string, error: string | undefined): string {
  return error ? `hint-${cle} erreur-${cle}` : `hint-${cle}`;
}

function NumberInput({ field, presentation, value, centred, error, onChange }: FieldInputProps) {
  // While focused the input shows what is typed (a lone "-" included); the stored value is parsed.
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      id={`f-${field.cle}`}
      class={centred ? 'kuvela-input kuvela-ws-centred' : 'kuvela-input'}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      placeholder={presentation.placeholder}
      required={field.obligatoire}
      aria-describedby={describedBy(field.cle, error)}
      aria-invalid={error ? true : undefined}
      data-testid={`champ-${field.cle}`}
      value={typed ?? shownNumber(value)}
      onFocus={() => setTyped(formatNumberInput(value, true))}
      onBlur={() => setTyped(null)}
      onInput={(e) => {
        setTyped(e.currentTarget.value);
        onChange(numberValue(e.currentTarget.value));
      }}
    />
  );
}

function ControlFor(props: FieldInputProps) {
  const { field, presentation, value, currency, error, onChange } = props;
  const common = {
    id: `f-${field.cle}`,
    'data-testid': `champ-${field.cle}`,
    required: field.obligatoire,
    'aria-describedby': describedBy(field.cle, error),
    'aria-invalid': error ? true : undefined,
  };
  switch (field.type) {
    case 'entier':
    case 'montant':
      return <NumberInput {...props} />;
    case 'select':
    case 'statut':
      return (
        <select {...common} class="kuvela-input" value={text(value)} onChange={(e) => onChange(e.currentTarget.value)}>
          <option value="">Sélectionner...</option>
          {(field.options ?? []).map((option) => (
            <option key={option} value={option}>{option}</option>
          ))}
        </select>
      );
    case 'textarea':
      return (
        <textarea
          {...common}
          class="kuvela-input kuvela-ws-textarea"
          placeholder={presentation.placeholder}
          value={text(value)}
          onInput={(e) => onChange(e.currentTarget.value)}
        />
      );
    case 'calcule':
      return (
        <input
          {...common}
          class="kuvela-input kuvela-ws-computed"
          readOnly
          tabIndex={-1}
          value={formatFieldValue(field, value, currency)}
        />
      );
    default:
      return (
        <input
          {...common}
          class={field.auto ? 'kuvela-input kuvela-ws-auto' : 'kuvela-input'}
          type="text"
          autoComplete="off"
          placeholder={presentation.placeholder}
          value={text(value)}
          onInput={(e) => onChange(e.currentTarget.value)}
        />
      );
  }
}

/** One labelled input of the record form, with its hint and its message. */
export function FieldInput(props: FieldInputProps) {
  const { field, presentation, error } = props;
  // The mark stays on its label's last line when the label wraps.
  const required = field.obligatoire ? '\u00a0*' : '';
  if (field.type === 'date') {
    return (
      <div class="kuvela-ws-field">
        <label for={field.cle} title={presentation.tooltip}>
          {presentation.label}
          {required}
        </label>
        <DateInput
          field={field}
          label={presentation.label}
          value={text(props.value)}
          saveError={error}
          onChange={props.onChange}
        />
      </div>
    );
  }
  return (
    <div class="kuvela-ws-field">
      <label for={`f-${field.cle}`} title={presentation.tooltip}>
        {presentation.label}
        {required}
        <span class="kuvela-ws-hint-mark" title={presentation.hint} aria-hidden="true">?</span>
      </label>
      <ControlFor {...props} />
      <small id={`hint-${field.cle}`} class="kuvela-ws-hint">{presentation.hint}</small>
      {error && <p id={`erreur-${field.cle}`} class="kuvela-ws-field-error">{error}</p>}
    </div>
  );
}
