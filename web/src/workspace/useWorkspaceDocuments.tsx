// Document requests of a module workspace: preview, save and print of sheets,
// lists, selections and blank forms, each in the orientation stored for its kind.

import { useRef, useState } from 'preact/hooks';
import { errorText } from '../bridge';
import type { ModuleSchema, RecordValues } from '../core';
import {
  composeModuleDocument,
  DocumentViewer,
  LAYING_OUT,
  LayoutWait,
  useLaidOut,
  exportPdfBase64,
  orientationLabel,
  printDocument,
  readOrientationPrefs,
  savePdf,
  saveOrientation,
  type DocumentKind,
  type Orientation,
  type OutputResult,
  type ProgressFn,
  type TableAlignmentPrefs,
} from '../documents';
import type { OrganisationProfile } from '../app';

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
  const build = (r: DocumentRequest, orientation: Orientation) =>
    composeModuleDocument({ module, records: r.records, titre: r.titre, orientation, kind: r.kind, profile, alignment });
  const baseName = (kind: WorkspaceKind, orientation: Orientation) =>
    kind === 'vierge' ? `fiche-vierge-${module.id}-${orientation}` : `${module.id}-${orientation}`;

  const save = async (r: DocumentRequest, openAfter: boolean, onProgress?: ProgressFn) => {
    const orientation = prefs[r.kind];
    try {
      const result = await savePdf(build(r, orientation), `${baseName(r.kind, orientation)}-${Date.now()}.pdf`, openAfter, onProgress);
      report(saveMessage(result, orientation));
    } catch (error) {
      report(`Erreur export PDF : ${errorText(error)}`);
    }
  };
  const print = async (r: DocumentRequest, onProgress?: ProgressFn) => {
    const orientation = prefs[r.kind];
    try {
      report(printMessage(await printDocument(build(r, orientation), onProgress), orientation));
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
  const layout = useLaidOut(
    () => (request && shownOrientation ? build(request, shownOrientation) : null),
    [request, shownOrientation, module, profile, alignment],
  );
  const shown = layout.laidOut;

  const viewer = request && (!shown || layout.failed) ? <LayoutWait failed={layout.failed} /> : request && shown && (() => {
    const orientation = prefs[request.kind];
    const single = request.records.length === 1 ? request.records[0] : undefined;
    const options = shown;
    return (
      <DocumentViewer
        options={options}
        typeDocument={request.kind}
        nomFichierPdf={`${baseName(request.kind, orientation)}.pdf`}
        statutOperation={layout.pending ? LAYING_OUT : statut}
        onOrientationChange={(o) => changeOrientation(request.kind, o)}
        onClose={() => setRequest(null)}
        onPrint={(p) => print(request, p)}
        onSave={(p) => save(request, false, p)}
        onOpenExternal={(p) => save(request, true, p)}
        onShare={single ? () => report(shareRecord(single)) : undefined}
        genererPdfBase64={(p) => exportPdfBase64(options, p)}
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
