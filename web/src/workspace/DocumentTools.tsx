// The list tools of a module: CSV, orientation, alignment, list statement and blank form.
// On phones a "PDF" button stays visible and the rest sits in the "Outils" drawer.

import { useRef, useState } from 'preact/hooks';
import type { ModuleSchema } from '../core';
import { OrientationSelector, type Orientation } from '../documents';
import { BACK_MODULE_EVENT } from '../app';
import { usePageEvent } from './hooks';

interface DocumentToolsProps {
  module: ModuleSchema;
  phone: boolean;
  canWrite: boolean;
  displayedCount: number;
  /** False while only the newest records are shown: a statement or export would miss the rest. */
  wholeTableRead: boolean;
  listOrientation: Orientation;
  alignmentCount: number;
  onOrientation(orientation: Orientation): void;
  onImport(file: File): void;
  onExport(): void;
  onAlignment(): void;
  onListPreview(): void;
  onBlankForm(): void;
}

export function DocumentTools(props: DocumentToolsProps) {
  const { module } = props;
  const [drawer, setDrawer] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const nothingToExport = props.displayedCount === 0 || !props.wholeTableRead;
  const tool = (action: () => void) => () => {
    setDrawer(false);
    action();
  };
  usePageEvent(
    BACK_MODULE_EVENT,
    (event) => {
      event.preventDefault();
      setDrawer(false);
    },
    drawer,
  );

  const tools = (
    <div class="kuvela-ws-tools" data-testid={`outils-${module.id}`}>
      {props.canWrite && (
        <>
          <button type="button" class="kuvela-btn" data-testid={`csv-import-${module.id}`} onClick={tool(() => fileInput.current?.click())}>
            Importer CSV
          </button>
          <input
            ref={fileInput}
            type="file"
            accept=".csv"
            hidden
            data-testid={`csv-fichier-${module.id}`}
            onChange={(e) => {
              const file = e.currentTarget.files?.[0];
              e.currentTarget.value = '';
              if (file) props.onImport(file);
            }}
          />
        </>
      )}
      <button type="button" class="kuvela-btn" data-testid={`csv-export-${module.id}`} disabled={nothingToExport} onClick={tool(props.onExport)}>
        CSV
      </button>
      <OrientationSelector valeur={props.listOrientation} typeDocument="liste" compact testIdPrefix="orientation-liste" onChange={props.onOrientation} />
      <button type="button" class="kuvela-btn" data-testid={`alignement-cellules-${module.id}`} onClick={tool(props.onAlignment)}>
        Alignement{props.alignmentCount > 0 ? ` (${props.alignmentCount})` : ''}
      </button>
      <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid={`apercu-${module.id}`} disabled={nothingToExport} onClick={tool(props.onListPreview)}>
        PDF / Imprimer la liste
      </button>
      <button type="button" class="kuvela-btn" data-testid={`fiche-vierge-${module.id}`} onClick={tool(props.onBlankForm)}>
        Fiche vierge papier
      </button>
    </div>
  );

  if (!props.phone) return tools;
  return (
    <div class="kuvela-ws-tools-phone">
      <div class="kuvela-ws-tools-row">
        <button type="button" class="kuvela-btn kuvela-btn-primary" title="PDF / Imprimer la liste" data-testid={`pdf-liste-mobile-${module.id}`} disabled={nothingToExport} onClick={tool(props.onListPreview)}>
          PDF
        </button>
        <button type="button" class="kuvela-btn" aria-expanded={drawer} data-testid="btn-outils-mobile" onClick={() => setDrawer((d) => !d)}>
          Outils {drawer ? '▴' : '▾'}
        </button>
      </div>
      {drawer && tools}
    </div>
  );
}
