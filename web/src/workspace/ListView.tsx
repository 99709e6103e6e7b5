import type { ComponentChildren } from 'preact';
import { useMemo } from 'preact/hooks';
import {
  formatAmount,
  statusField,
  type FieldSpec,
  type ModuleSchema,
  type RecordValues,
} from '../core';
import { ALL_STATUSES, compactColumns, indicatorRecords, listHeaderSuffix, type ListQuery } from './listing';
import { PhoneTable } from './PhoneTable';
import { WideTable, type WideTableAlign } from './WideTable';

interface ListViewProps {
  module: ModuleSchema;
  loading: boolean;
  /** The last read failed: what is shown (if anything) is the last good list. */
  readFailed: boolean;
  loadedCount: number;
  displayed: RecordValues[];
  /** Changes whenever the displayed records may be others, but not when they are only sorted again. */
  displayedSet: object;
  query: ListQuery;
  selection: string[];
  currency: string;
  canWrite: boolean;
  canDelete: boolean;
  phone: boolean;
  minimumRows: number;
  referenceOf(record: RecordValues): string;
  onQuery(change: Partial<ListQuery>): void;
  onSort(cle: string): void;
  onToggle(id: string): void;
  onToggleAll(): void;
  onAdd(): void;
  onRetry(): void;
  onOpen(record: RecordValues): void;
  onEdit(record: RecordValues): void;
  onRowMenu(record: RecordValues): void;
  onDeleteSelection(): void;
  /** Document, CSV and alignment tools, shown under the list heading. */
  tools?: ComponentChildren;
  /** Document actions of the selection bar. */
  selectionActions?: ComponentChildren;
  /** The alignment bar while alignment mode is on; the wide table then shows at every width. */
  alignmentBar?: ComponentChildren;
  wideAlign?: WideTableAlign;
}

interface IndicatorsProps {
  module: ModuleSchema;
  displayed: RecordValues[];
  displayedSet: object;
  currency: string;
}

function Indicators({ module, displayed, displayedSet, currency }: IndicatorsProps) {
  // The same records in another order give the same figures.
  const values = useMemo(() => {
    const basis = indicatorRecords(displayed);
    return module.indicateurs.map((spec) => spec.formule(basis));
  }, [module, displayedSet]);
  return (
    <div class="kuvela-ws-kpis">
      {module.indicateurs.map((spec, i) => {
        const value = values[i];
        const shown = spec.estMontant
          ? formatAmount(value, currency)
          : `${value.toLocaleString('fr-FR').replace(/\u202f|\u00a0/g, ' ')}${spec.unite ? ` ${spec.unite}` : ''}`;
        return (
          <div key={spec.libelle} class="kuvela-ws-kpi">
            <span>{spec.libelle}</span>
            <strong>{shown}</strong>
          </div>
        );
      })}
    </div>
  );
}

function EmptyState(props: { module: ModuleSchema; loadedCount: number; canWrite: boolean; onAdd(): void; onClear(): void }) {
  if (props.loadedCount === 0) {
    return (
      <div class="kuvela-ws-empty">
        <p>Aucun élément enregistré dans {props.module.nom}.</p>
        {props.canWrite && (
          <button type="button" class="kuvela-btn kuvela-btn-primary" onClick={props.onAdd}>Créer le premier élément</button>
        )}
      </div>
    );
  }
  return (
    <div class="kuvela-ws-empty">
      <p>Aucun résultat ne correspond à votre recherche ou à vos filtres.</p>
      <button type="button" class="kuvela-btn" onClick={props.onClear}>Effacer les filtres</button>
    </div>
  );
}

export function ListView(props: ListViewProps) {
  const { module, displayed, query, selection, currency } = props;
  const status: FieldSpec | undefined = statusField(module);
  const wideColumns = useMemo(
    () => module.colonnes.slice(0, 6).map((cle) => module.champs.find((f) => f.cle === cle)).filter((f): f is FieldSpec => !!f),
    [module],
  );
  const phoneColumns = useMemo(() => compactColumns(module), [module]);
  const table = () => {
    if (props.loading) return <p class="kuvela-ws-loading">Chargement des données locales...</p>;
    if (props.readFailed && props.loadedCount === 0) {
      return (
        <div class="kuvela-ws-empty" data-testid={`lecture-impossible-${module.id}`}>
          <p>Les fiches de {module.nom} n'ont pas pu être lues sur cet appareil.</p>
          <button type="button" class="kuvela-btn" onClick={props.onRetry}>Réessayer la lecture</button>
        </div>
      );
    }
    if (displayed.length === 0) {
      return (
        <EmptyState
          module={module}
          loadedCount={props.loadedCount}
          canWrite={props.canWrite}
          onAdd={props.onAdd}
          onClear={() => props.onQuery({ recherche: '', filtreStatut: ALL_STATUSES })}
        />
      );
    }
    const shared = {
      module,
      rows: displayed,
      selection,
      triColonne: query.triColonne,
      triSens: query.triSens,
      currency,
      minimumRows: props.minimumRows,
      onToggle: props.onToggle,
      onSort: props.onSort,
      onOpen: props.onOpen,
      referenceOf: props.referenceOf,
    };
    return props.phone && !props.alignmentBar ? (
      <PhoneTable {...shared} columns={phoneColumns} onRowMenu={props.onRowMenu} />
    ) : (
      <WideTable {...shared} columns={wideColumns} canWrite={props.canWrite} onToggleAll={props.onToggleAll} onEdit={props.onEdit} align={props.wideAlign} />
    );
  };

  return (
    <>
      <Indicators module={module} displayed={displayed} displayedSet={props.displayedSet} currency={currency} />
      <div class="kuvela-ws-list-head">
        <h2>{module.nom}</h2>
        <span class="kuvela-ws-muted">{listHeaderSuffix(displayed, props.canWrite)}</span>
      </div>
      <div class="kuvela-ws-listbar">
        <input
          type="search"
          class="kuvela-input kuvela-ws-search"
          placeholder="Rechercher…"
          aria-label={`Rechercher dans ${module.nom}`}
          data-testid={`recherche-${module.id}`}
          value={query.recherche}
          onInput={(e) => props.onQuery({ recherche: e.currentTarget.value })}
        />
        <select
          class="kuvela-input kuvela-ws-filter"
          aria-label="Filtrer par statut"
          data-testid={`filtre-${module.id}`}
          value={query.filtreStatut}
          onChange={(e) => props.onQuery({ filtreStatut: e.currentTarget.value })}
        >
          <option value={ALL_STATUSES}>Tous</option>
          {(status?.options ?? []).map((option) => <option key={option} value={option}>{option}</option>)}
        </select>
        {props.canWrite && (
          <button
            type="button"
            class="kuvela-btn kuvela-btn-primary kuvela-ws-add"
            aria-label={`Ajouter ${module.objetCentral}`}
            title={`Ajouter ${module.objetCentral}`}
            data-testid={`ajouter-${module.id}`}
            onClick={props.onAdd}
          >
            +
          </button>
        )}
      </div>
      {props.tools}
      {selection.length > 0 && (props.canDelete || props.selectionActions) && (
        <div class="kuvela-ws-selbar">
          {props.canDelete && (
            <button type="button" class="kuvela-btn kuvela-btn-danger" onClick={props.onDeleteSelection}>
              Supprimer ({selection.length})
            </button>
          )}
          {props.selectionActions}
        </div>
      )}
      {props.alignmentBar}
      {table()}
    </>
  );
}
