import type { JSX } from 'preact';
import type { FieldSpec, ModuleSchema, RecordValues, SortDirection } from '../core';
import { HEADER_ROW } from '../documents';
import { Icon } from '../ui';
import { CellContent, defaultAlign, MoreRowsRow, RowCheckCell } from './cells';
import { allSelected } from './listing';
import { useProgressiveRows } from './progressive';

/** Cell alignment of the table and, in alignment mode, the cell picking. */
export interface WideTableAlign {
  styleOf(rowId: string, field: FieldSpec): JSX.CSSProperties;
  active: boolean;
  picked?: { ligne: string; cle: string };
  /** A heading is the row `HEADER_ROW`; a double click also turns the mode on. */
  onPick(rowId: string, field: FieldSpec, rowNumber: number | undefined, double: boolean): void;
}

interface WideTableProps {
  module: ModuleSchema;
  columns: FieldSpec[];
  rows: RecordValues[];
  selection: string[];
  triColonne: string;
  triSens: SortDirection;
  currency: string;
  canWrite: boolean;
  minimumRows: number;
  onToggle(id: string): void;
  onToggleAll(): void;
  onSort(cle: string): void;
  onOpen(record: RecordValues): void;
  onEdit(record: RecordValues): void;
  referenceOf(record: RecordValues): string;
  align?: WideTableAlign;
}

/** The class attribute of names that may be missing; none at all when every name is. */
function classNames(...names: (string | undefined)[]): string | undefined {
  return names.filter(Boolean).join(' ') || undefined;
}

export function WideTable(props: WideTableProps) {
  const { module, columns, rows, selection, currency } = props;
  const { visible, hasMore, sentinel } = useProgressiveRows(rows, props.minimumRows);
  const selected = new Set(selection);
  const { align } = props;
  const styleOf = (rowId: string, field: FieldSpec) => (align ? align.styleOf(rowId, field) : { textAlign: defaultAlign(field) });
  const pickedClass = (rowId: string, field: FieldSpec) =>
    align?.active && align.picked?.ligne === rowId && align.picked.cle === field.cle ? 'kuvela-ws-align-picked' : undefined;
  const marker = (cle: string) =>
    props.triColonne === cle ? (props.triSens === 'asc' ? ' [A-Z]' : ' [Z-A]') : '';

  return (
    <div class="kuvela-ws-table-wrap">
      <table class="kuvela-ws-table" data-testid={`liste-${module.id}`}>
        <thead>
          <tr>
            <th class="kuvela-ws-check">
              <input
                type="checkbox"
                aria-label="Tout sélectionner"
                title="Tout sélectionner"
                checked={allSelected(selection, rows)}
                onChange={props.onToggleAll}
              />
            </th>
            {columns.map((field) => (
              <th
                key={field.cle}
                style={styleOf(HEADER_ROW, field)}
                class={pickedClass(HEADER_ROW, field)}
                title={align?.active ? 'Cliquer pour aligner cette colonne' : 'Cliquer pour trier (double-clic pour aligner)'}
                onDblClick={() => align?.onPick(HEADER_ROW, field, undefined, true)}
                aria-sort={props.triColonne === field.cle ? (props.triSens === 'asc' ? 'ascending' : 'descending') : undefined}
              >
                <button type="button" class="kuvela-ws-sort" onClick={() => (align?.active ? align.onPick(HEADER_ROW, field, undefined, false) : props.onSort(field.cle))}>
                  {field.libelle}
                  {marker(field.cle)}
                </button>
              </th>
            ))}
            <th class="kuvela-ws-actions">Actions</th>
          </tr>
        </thead>
        <tbody>
          {visible.map((record, index) => {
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
                    style={styleOf(id, field)}
                    class={classNames(i === 0 ? 'kuvela-ws-ref-cell' : undefined, pickedClass(id, field))}
                    onClick={() => align?.active && align.onPick(id, field, index + 1, false)}
                    onDblClick={() => align?.onPick(id, field, index + 1, true)}
                  >
                    {i === 0 && record.est_exemple === true && <span class="kuvela-ws-sample">EXEMPLE</span>}
                    <CellContent field={field} record={record} currency={currency} />
                  </td>
                ))}
                <td class="kuvela-ws-actions">
                  <button type="button" class="kuvela-btn kuvela-btn-ghost" onClick={() => props.onOpen(record)}>
                    Ouvrir
                  </button>
                  {props.canWrite && (
                    <button
                      type="button"
                      class="kuvela-btn kuvela-btn-ghost"
                      aria-label="Modifier"
                      title="Modifier"
                      data-testid={`modifier-ligne-${module.id}`}
                      onClick={() => props.onEdit(record)}
                    >
                      <Icon name="modifier" size={18} />
                    </button>
                  )}
                </td>
              </tr>
            );
          })}
          {hasMore && <MoreRowsRow rowRef={sentinel} span={columns.length + 2} />}
        </tbody>
      </table>
    </div>
  );
}
