import {
  formatAmount,
  formatFieldValue,
  isAmountField,
  shortStatusLabel,
  statusColour,
  type FieldSpec,
  type RecordValues,
} from '../core';
import type { RefObject } from 'preact';

export function StatusBadge({ status, short = false }: { status: string; short?: boolean }) {
  const colour = statusColour(status) || 'neutre';
  return (
    <span class={`kuvela-ws-badge kuvela-ws-badge-${colour}${short ? ' kuvela-ws-badge-small' : ''}`} title={short ? status : undefined}>
      {short ? shortStatusLabel(status) : status}
    </span>
  );
}

export type CellAlign = 'left' | 'center' | 'right';

const REFERENCE_KEY = /^(?:code|ref|reference|numero|num)(?:_|$)/;

/** Amounts and numbers right, dates, statuses and references centred, the rest left. */
export function defaultAlign(field: FieldSpec): CellAlign {
  if (isAmountField(field.cle, field.type) || field.type === 'entier' || field.type === 'montant') return 'right';
  if (field.type === 'date' || field.type === 'statut' || REFERENCE_KEY.test(field.cle)) return 'center';
  return 'left';
}

/** Table text of a value: amounts with the currency, an empty value as nothing. */
export function cellText(field: FieldSpec, value: unknown, currency: string): string {
  if (isAmountField(field.cle, field.type)) return formatAmount(value, currency);
  const shown = formatFieldValue(field, value, currency);
  return shown === '—' ? '' : shown;
}

export function CellContent({
  field,
  record,
  currency,
  short = false,
}: {
  field: FieldSpec;
  record: RecordValues;
  currency: string;
  short?: boolean;
}) {
  const value = record[field.cle];
  if (field.type === 'statut') {
    return typeof value === 'string' && value.trim() ? <StatusBadge status={value} short={short} /> : null;
  }
  return <>{cellText(field, value, currency)}</>;
}

/** The selection box that opens a table row, named by the record's reference. */
export function RowCheckCell({ label, checked, onToggle }: { label: string; checked: boolean; onToggle: () => void }) {
  return (
    <td class="kuvela-ws-check">
      <input type="checkbox" aria-label={`Sélectionner ${label}`} checked={checked} onChange={onToggle} />
    </td>
  );
}

/** The row under the last rendered one; reaching it renders the next batch. */
export function MoreRowsRow({ rowRef, span }: { rowRef: RefObject<HTMLTableRowElement>; span: number }) {
  return (
    <tr ref={rowRef} class="kuvela-ws-more">
      <td colSpan={span}>…</td>
    </tr>
  );
}
