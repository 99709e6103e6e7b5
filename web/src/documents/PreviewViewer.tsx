// The viewer for documents the shell opens (synthesis, journal, team): the
// orientation is the viewer's own and is not stored.

import { useState } from 'preact/hooks';
import { errorText } from '../bridge';
import { exportPdfBase64, printDocument, savePdf } from './output';
import { DocumentViewer } from './DocumentViewer';
import { LAYING_OUT, LayoutWait, useLaidOut } from './LayoutWait';
import { previewFileName, type PreviewRequest } from './reports';
import type { OutputResult } from './types';

export function shellResultMessage(result: OutputResult, fallback: string): string {
  return result.message || (result.ok ? fallback : '');
}

export function PreviewViewer({ request, onClose }: { request: PreviewRequest; onClose(): void }) {
  const [orientation, setOrientation] = useState(request.orientation);
  const [statut, setStatut] = useState('');
  const { laidOut: options, pending, failed } = useLaidOut(() => request.build(orientation), [request, orientation]);
  if (!options) return <LayoutWait failed={failed} />;
  const fileName = previewFileName(request, orientation);
  const report = async (work: () => Promise<OutputResult>, fallback: string, failure: string) => {
    try {
      setStatut(shellResultMessage(await work(), fallback));
    } catch (error) {
      setStatut(`${failure} : ${errorText(error)}`);
    }
  };
  return (
    <DocumentViewer
      options={options}
      typeDocument={options.entetes.length ? 'liste' : 'fiche'}
      nomFichierPdf={fileName}
      statutOperation={pending ? LAYING_OUT : statut}
      onOrientationChange={setOrientation}
      onClose={onClose}
      onPrint={(p) => report(() => printDocument(options, p), 'Impression prête.', 'Erreur impression')}
      onSave={(p) => report(() => savePdf(options, fileName, false, p), 'PDF enregistré.', 'Erreur export PDF')}
      onOpenExternal={(p) => report(() => savePdf(options, fileName, true, p), 'PDF ouvert.', 'Erreur export PDF')}
      genererPdfBase64={(p) => exportPdfBase64(options, p)}
    />
  );
}
