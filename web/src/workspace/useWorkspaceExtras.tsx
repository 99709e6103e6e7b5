// Everything the workspace offers besides records: documents, CSV, WhatsApp
// and the alignment bar, as pieces the list, the sheet and the row menu show.

import { useState } from 'preact/hooks';
import { sendRecordSummary } from '../bridge';
import type { FieldSpec, ModuleSchema, RecordValues } from '../core';
import { OrientationSelector } from '../documents';
import { useShell } from '../app';
import { lazyComponent, LOAD_FAILED_TEXT } from '../ui';
import { DocumentTools } from './DocumentTools';
import { useAlignmentMode } from './useAlignmentMode';
import { useWorkspaceDocuments } from './useWorkspaceDocuments';
import { WHATSAPP_SENT_MESSAGE, whatsAppSummary } from './whatsapp';
import type { WriteTarget } from './writePath';

// The alignment bar loads when the alignment mode is first turned on.
const AlignmentBar = lazyComponent(() => import('./AlignmentBar').then((m) => m.AlignmentBar));

interface ExtrasInput {
  module: ModuleSchema;
  displayed: readonly RecordValues[];
  wholeTableRead: boolean;
  selection: readonly string[];
  currency: string;
  phone: boolean;
  canWrite: boolean;
  collaborator: boolean;
  target: WriteTarget;
  showMessage(text: string): void;
  /** Records were imported: reload the list and tell the shell. */
  onImported(): void;
}

/** CSV reading and writing load at the first import or export; a failed load is said. */
async function loadCsv(showMessage: (text: string) => void) {
  try {
    return await import('./csvActions');
  } catch {
    showMessage(LOAD_FAILED_TEXT);
    return null;
  }
}

export function useWorkspaceExtras(input: ExtrasInput) {
  const { module, displayed, selection } = input;
  const shell = useShell();
  const [busy, setBusy] = useState(false);
  const wideColumns = module.colonnes
    .slice(0, 6)
    .map((cle) => module.champs.find((f) => f.cle === cle))
    .filter((f): f is FieldSpec => !!f);
  const alignment = useAlignmentMode(module, displayed, wideColumns);

  const shareRecord = (record: RecordValues) => {
    void sendRecordSummary(whatsAppSummary(module, record, shell.profile.nomOrganisme, input.currency));
    return WHATSAPP_SENT_MESSAGE;
  };
  const documents = useWorkspaceDocuments({
    module,
    profile: shell.profile,
    alignment: alignment.prefs,
    showMessage: input.showMessage,
    shareRecord,
  });

  const selected = () => {
    if (selection.length === 0) return [];
    const ids = new Set(selection);
    return displayed.filter((r) => ids.has(String(r.id)));
  };
  // Only selected records the list shows go on paper; a statement is never made empty.
  const shownSelection = selected();
  const selectionRequest = () => ({ kind: 'liste' as const, titre: `${module.nom} — Sélection (${shownSelection.length})`, records: shownSelection });
  const sheetRequest = (record: RecordValues) => ({ kind: 'fiche' as const, titre: module.objetCentral, records: [record] });

  const runImport = async (file: File) => {
    const csv = await loadCsv(input.showMessage);
    if (!csv) return;
    if (!input.canWrite) {
      input.showMessage(csv.CSV_READER_REFUSED);
      return;
    }
    setBusy(true);
    input.showMessage('Import CSV en cours…');
    const outcome = await csv.importCsv(file, {
      module,
      target: input.target,
      stopOnRefusal: !input.collaborator,
      onProgress: input.showMessage,
    });
    setBusy(false);
    if (outcome.saved > 0) input.onImported();
    input.showMessage(outcome.message);
  };

  const tools = (
    <DocumentTools
      module={module}
      phone={input.phone}
      canWrite={input.canWrite && !busy}
      displayedCount={displayed.length}
      wholeTableRead={input.wholeTableRead}
      listOrientation={documents.orientations.liste}
      alignmentCount={alignment.count}
      onOrientation={(o) => documents.changeOrientation('liste', o)}
      onImport={(file) => void runImport(file)}
      onExport={() => void loadCsv(input.showMessage).then(async (csv) => csv && input.showMessage(await csv.exportCsv(module, displayed)))}
      onAlignment={alignment.toggle}
      onListPreview={() => documents.open({ kind: 'liste', titre: `État — ${module.nom}`, records: displayed })}
      onBlankForm={() => documents.open({ kind: 'vierge', titre: `Fiche de saisie vierge — ${module.nom}`, records: [] })}
    />
  );

  const selectionActions = (
    <>
      <button
        type="button"
        class="kuvela-btn"
        data-testid={`apercu-selection-${module.id}`}
        disabled={shownSelection.length === 0}
        onClick={() => documents.open(selectionRequest())}
      >
        PDF / Imprimer la sélection ({shownSelection.length})
      </button>
      <button
        type="button"
        class="kuvela-btn"
        data-testid={`imprimer-selection-${module.id}`}
        disabled={shownSelection.length === 0}
        onClick={() => void documents.print(selectionRequest())}
      >
        Imprimer
      </button>
    </>
  );

  const alignmentBar = alignment.on ? (
    <AlignmentBar
      target={alignment.target}
      scope={alignment.scope}
      inForce={alignment.inForce}
      onScope={alignment.setScope}
      onChoice={alignment.choose}
      onReset={alignment.reset}
    />
  ) : undefined;

  const sheetActions = (record: RecordValues) => (
    <>
      <OrientationSelector valeur={documents.orientations.fiche} typeDocument="fiche" compact testIdPrefix="orientation-fiche" onChange={(o) => documents.changeOrientation('fiche', o)} />
      <button type="button" class="kuvela-btn" data-testid={`whatsapp-${module.id}`} onClick={() => input.showMessage(shareRecord(record))}>
        WhatsApp
      </button>
      <button type="button" class="kuvela-btn" data-testid={`imprimer-${module.id}`} onClick={() => void documents.print(sheetRequest(record))}>
        Imprimer
      </button>
      <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid={`pdf-${module.id}`} onClick={() => documents.open(sheetRequest(record))}>
        Aperçu & PDF A4
      </button>
    </>
  );

  return {
    tools,
    selectionActions,
    alignmentBar,
    wideAlign: alignment.tableAlign,
    sheetActions,
    previewSheet: (record: RecordValues) => documents.open(sheetRequest(record)),
    printSheet: (record: RecordValues) => void documents.print(sheetRequest(record)),
    viewer: documents.viewer,
    viewerOpen: documents.viewerOpen,
  };
}
