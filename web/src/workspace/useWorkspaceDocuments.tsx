// Document requests of a module workspace: preview, save and print of sheets,
// lists, selections and blank forms, each in the orientation stored for its kind.

import { useMemo, useRef, useState } from 'preact/hooks';
import { errorText } from '../bridge';
import type { ModuleSchema, RecordValues } from '../core';
import {
  orientationLabel,
  readOrientationPrefs,
  saveOrientation,
  type DocumentKind,
  type ModuleDocumentRequest,
  type Orientation,
  type OutputResult,
  type ProgressFn,
  type TableAlignmentPrefs,
} from '../documents';
import type { OrganisationProfile } from '../app';
import { lazyComponent, LOAD_FAILED_TEXT } from '../ui';

// Loaded once, at the first document; a failed load is tried again at the next.
let documentWork: Promise<typeof import('./documentWork')> | null = null;
function loadDocumentWork() {
  documentWork ??= import('./documentWork').catch(() => {
    documentWork = null;
    throw new Error(LOAD_FAILED_TEXT);
  });
  return documentWork;
}

const ModuleDocumentPreview = lazyComponent(() => loadDocumentWork().then((m) => m.ModuleDocumentPreview));

export type WorkspaceKind = Extract<DocumentKind, 'fiche' | 'liste' | 'vierge'>;

export interface DocumentRequest {
  kind: WorkspaceKind;
  titre: string;
  records: readonly RecordValues[];
}

interface Options {
  module: ModuleSchema;
  profile: OrganisationProfile;
  alignment: TableAlignmentPrefs;
  showMessage(text: string): void;
  /** Sends the WhatsApp summary of one record, the share action of a one-record preview; answers its report. */
  shareRecord(record: RecordValues): string;
}

export function saveMessage(result: OutputResult, orientation: Orientation): string {
  const label = orientationLabel(orientation);
  if (result.message) return `${result.message} (${label})`;
  return result.ok ? `Export PDF terminé (${label}).` : "Échec de l'export PDF.";
}

export function printMessage(result: OutputResult, orientation: Orientation): string {
  const label = orientationLabel(orientation);
  if (result.message) return `${result.message} (${label})`;
  return result.ok ? `Impression prête (${label}).` : 'Impression impossible.';
}

export function useWorkspaceDocuments({ module, profile, alignment, showMessage, shareRecord }: Options) {
  const [request, setRequest] = useState<DocumentRequest | null>(null);
  const [prefs, setPrefs] = useState(readOrientationPrefs);
  const [statut, setStatut] = useState('');
  const viewerOpen = useRef(false);
  viewerOpen.current = request !== null;

  const report = (text: string) => (viewerOpen.current ? setStatut(text) : showMessage(text));
  const describe = (r: DocumentRequest, orientation: Orientation): ModuleDocumentRequest => ({
    module,
    records: r.records,
    titre: r.titre,
    orientation,
    kind: r.kind,
    profile,
    alignment,
  });
  const baseName = (kind: WorkspaceKind, orientation: Orientation) =>
    kind === 'vierge' ? `fiche-vierge-${module.id}-${orientation}` : `${module.id}-${orientation}`;

  const save = async (r: DocumentRequest, openAfter: boolean, onProgress?: ProgressFn) => {
    const orientation = prefs[r.kind];
    try {
      const work = await loadDocumentWork();
      const name = `${baseName(r.kind, orientation)}-${Date.now()}.pdf`;
      const result = await work.savePdf(work.composeModuleDocument(describe(r, orientation)), name, openAfter, onProgress);
      report(saveMessage(result, orientation));
    } catch (error) {
      report(`Erreur export PDF : ${errorText(error)}`);
    }
  };
  const print = async (r: DocumentRequest, onProgress?: ProgressFn) => {
    const orientation = prefs[r.kind];
    try {
      const work = await loadDocumentWork();
      report(printMessage(await work.printDocument(work.composeModuleDocument(describe(r, orientation)), onProgress), orientation));
    } catch (error) {
      report(`Erreur impression : ${errorText(error)}`);
    }
  };

  const changeOrientation = (kind: WorkspaceKind, orientation: Orientation) => setPrefs(saveOrientation(kind, orientation));
  const open = (r: DocumentRequest) => {
    setStatut('');
    setRequest(r);
  };

  // Built once per request and orientation: a status change redraws the viewer without composing a long list again.
  const shownOrientation = request ? prefs[request.kind] : undefined;
  const shown = useMemo(() => request && shownOrientation && describe(request, shownOrientation), [request, shownOrientation, module, profile, alignment]);

  const viewer = request && shown && (() => {
    const orientation = prefs[request.kind];
    const single = request.records.length === 1 ? request.records[0] : undefined;
    return (
      <ModuleDocumentPreview
        document={shown}
        typeDocument={request.kind}
        nomFichierPdf={`${baseName(request.kind, orientation)}.pdf`}
        statutOperation={statut}
        onOrientationChange={(o) => changeOrientation(request.kind, o)}
        onClose={() => setRequest(null)}
        onPrint={(p) => print(request, p)}
        onSave={(p) => save(request, false, p)}
        onOpenExternal={(p) => save(request, true, p)}
        onShare={single ? () => report(shareRecord(single)) : undefined}
      />
    );
  })();

  return {
    viewer,
    viewerOpen: request !== null,
    orientations: prefs,
    changeOrientation,
    open,
    print: (r: DocumentRequest) => print(r),
    close: () => setRequest(null),
  };
}
