import { useMemo } from 'preact/hooks';
import {
  columnTotal,
  countedRecords,
  formatColumnTotal,
  isAmountField,
  isTotalled,
  shortColumnLabel,
  type FieldSpec,
  type ModuleSchema,
  type RecordValues,
  type SortDirection,
} from '../core';
import { CellContent, MoreRowsRow, RowCheckCell } from './cells';
import { useProgressiveRows } from './progressive';

interface PhoneTableProps {
  module: ModuleSchema;
  columns: FieldSpec[];
  rows: RecordValues[];
  selection: string[];
  triColonne: string;
  triSens: SortDirection;
  currency: string;
  minimumRows: number;
  onToggle(id: string): void;
  onSort(cle: string): void;
  onOpen(record: RecordValues): void;
  onRowMenu(record: RecordValues): void;
  referenceOf(record: RecordValues): string;
}

function compactAlign(field: FieldSpec): 'left' | 'center' | 'right' {
  if (isAmountField(field.cle, field.type) || field.type === 'entier') return 'right';
  if (field.type === 'statut' || field.type === 'date') return 'center';
  return 'left';
}

export function PhoneTable(props: PhoneTableProps) {
  const { module, columns, rows, selection, currency } = props;
  const { visible, hasMore, sentinel } = useProgressiveRows(rows, props.minimumRows);
  const selected = new Set(selection);
  // Samples are listed but not counted; only amounts that add up are totalled. A
  // long list is summed once per list, not at every render of its rows.
  const counted = useMemo(() => countedRecords(rows), [rows]);
  const totals = useMemo(() => columns.map((field) => formatColumnTotal(columnTotal(field, counted), currency)), [columns, counted, currency]);
  const totalled = columns.some(isTotalled);
  const marker = (cle: string) => (props.triColonne === cle ? (props.triSens === 'asc' ? ' ▲' : ' ▼') : '');

  return (
    <table class="kuvela-ws-table kuvela-ws-phone-table" data-testid={`liste-${module.id}`}>
      <thead>
        <tr>
          <th class="kuvela-ws-check" />
          {columns.map((field) => (
            <th key={field.cle} style={{ textAlign: compactAlign(field) }}>
              <button type="button" class="kuvela-ws-sort" onClick={() => props.onSort(field.cle)}>
                {shortColumnLabel(field)}
                {marker(field.cle)}
              </button>
            </th>
          ))}
          <th class="kuvela-ws-menu-col" />
        </tr>
      </thead>
      <tbody>
        {visible.map((record) => {
          const id = String(record.id);
          return (
            <tr key={id} class={selected.has(id) ? 'kuvela-ws-selected' : undefined}>
              <RowCheckCell
                label={props.referenceOf(record)}
                checked={selected.has(id)}
                onToggle={() => props.onToggle(id)}
              />
              {columns.map((field, i) => (
                <td
                  key={field.cle}
                  class="kuvela-ws-tap"
                  style={{ textAlign: compactAlign(field) }}
                  onClick={() => props.onOpen(record)}
                >
                  <CellContent field={field} record={record} currency={currency} short />
                  {i === 0 && record.est_exemple === true && (
                    <span class="kuvela-ws-sample kuvela-ws-sample-small" title="Exemple pré-rempli">EX</span>
                  )}
                </td>
              ))}
              <td class="kuvela-ws-menu-col">
                <button
                  type="button"
                  class="kuvela-icon-btn"
                  aria-label={`Actions pour ${props.referenceOf(record)}`}
                  data-testid={`btn-actions-ligne-${module.id}`}
                  onClick={() => props.onRowMenu(record)}
                >
                  ⋮
                </button>
              </td>
            </tr>
          );
        })}
        {hasMore && <MoreRowsRow rowRef={sentinel} span={columns.length + 2} />}
      </tbody>
      {counted.length > 0 && totalled && (
        <tfoot>
          <tr class="kuvela-ws-totals" data-testid={`ligne-totaux-${module.id}`}>
            <td />
            {columns.map((field, i) => (
              <td key={field.cle} style={{ textAlign: compactAlign(field) }}>
                {i === 0 ? `Total (${counted.length})` : totals[i]}
              </td>
            ))}
            <td />
          </tr>
        </tfoot>
      )}
    </table>
  );
}
