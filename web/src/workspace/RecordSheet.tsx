import type { ComponentChildren } from 'preact';
import { fieldLabel, formatFieldValue, type ModuleSchema, type RecordValues } from '../core';
import { StatusBadge } from './cells';
import { sheetSpans } from './layout';

interface RecordSheetProps {
  module: ModuleSchema;
  record: RecordValues;
  reference: string;
  currency: string;
  canWrite: boolean;
  canDelete: boolean;
  onEdit(): void;
  onDelete(): void;
  /** Orientation, WhatsApp, print and preview actions. */
  documentActions?: ComponentChildren;
}

export function RecordSheet({ module, record, reference, currency, ...props }: RecordSheetProps) {
  const items = module.champs.map((field) => ({
    field,
    type: field.type,
    text: formatFieldValue(field, record[field.cle], currency),
  }));
  const spans = sheetSpans(items);
  const status = typeof record.statut === 'string' && record.statut ? record.statut : undefined;
  return (
    <section class="kuvela-card kuvela-ws-sheet" data-testid={`fiche-${module.id}`}>
      <div class="kuvela-ws-sheet-head">
        <div>
          <h2>
            Fiche {module.objetCentral} — {reference}
          </h2>
          <p class="kuvela-ws-muted">Version {String(record.version_enregistrement ?? 1)}</p>
        </div>
        {status && <StatusBadge status={status} />}
      </div>
      <dl class="kuvela-ws-sheet-grid">
        {items.map(({ field, text }, i) => (
          <div key={field.cle} class={spans[i] === 'full' ? 'kuvela-ws-sheet-item kuvela-ws-full' : 'kuvela-ws-sheet-item'}>
            <dt>{fieldLabel(field, currency)}</dt>
            <dd>{field.type === 'statut' && text !== '—' ? <StatusBadge status={text} /> : text}</dd>
          </div>
        ))}
      </dl>
      <div class="kuvela-actions">
        {props.canDelete && (
          <button type="button" class="kuvela-btn kuvela-btn-danger" data-testid={`supprimer-fiche-${module.id}`} onClick={props.onDelete}>
            Supprimer
          </button>
        )}
        {props.canWrite && (
          <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid={`modifier-fiche-${module.id}`} onClick={props.onEdit}>
            Modifier
          </button>
        )}
        {props.documentActions}
      </div>
    </section>
  );
}
