// A document built on demand for the viewer's orientation, which is the viewer's own and not stored.

import { useMemo, useState } from 'preact/hooks';
import { errorText } from '../bridge';
import {
  DocumentViewer,
  exportPdfBase64,
  printDocument,
  savePdf,
  type DocumentKind,
  type DocumentOptions,
  type Orientation,
  type OutputResult,
} from '../documents';

/** Status texts shown when an output's result carries no message. */
export interface OutputTexts {
  printed: string;
  printFailed?: string;
  saved: string;
  opened: string;
  saveFailed?: string;
}

export interface OptionsRequest {
  build(orientation: Orientation): DocumentOptions;
  fileName: string;
  texts: OutputTexts;
  kind?: DocumentKind;
}

export function statusOf(result: OutputResult, success: string, failure = ''): string {
  return result.message || (result.ok ? success : failure);
}

export function OptionsViewer({ request, onClose }: { request: OptionsRequest; onClose(): void }) {
  const [orientation, setOrientation] = useState<Orientation>('portrait');
  const [statut, setStatut] = useState('');
  const options = useMemo(() => request.build(orientation), [request, orientation]);
  const { texts, fileName } = request;
  const report = async (work: () => Promise<OutputResult>, success: string, failure: string | undefined, prefix: string) => {
    try {
      setStatut(statusOf(await work(), success, failure));
    } catch (error) {
      setStatut(failure ?? `${prefix} : ${errorText(error)}`);
    }
  };
  return (
    <DocumentViewer
      options={options}
      typeDocument={request.kind ?? 'fiche'}
      nomFichierPdf={fileName}
      statutOperation={statut}
      onOrientationChange={setOrientation}
      onClose={onClose}
      onPrint={(p) => report(() => printDocument(options, p), texts.printed, texts.printFailed, 'Erreur impression')}
      onSave={(p) => report(() => savePdf(options, fileName, false, p), texts.saved, texts.saveFailed, 'Erreur export PDF')}
      onOpenExternal={(p) => report(() => savePdf(options, fileName, true, p), texts.opened, texts.saveFailed, 'Erreur export PDF')}
      genererPdfBase64={(p) => exportPdfBase64(options, p)}
    />
  );
}
