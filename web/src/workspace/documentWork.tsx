// The document side of a workspace: composing, previewing, printing and saving. Its code
// (the A4 viewer and the print page) loads at the first document a person asks for.

import { useMemo } from 'preact/hooks';
import { composeModuleDocument, DocumentViewer, exportPdfBase64, type DocumentViewerProps, type ModuleDocumentRequest } from '../documents';

export { composeModuleDocument, printDocument, savePdf } from '../documents';

type PreviewProps = Omit<DocumentViewerProps, 'options' | 'genererPdfBase64'> & { document: ModuleDocumentRequest };

/** The A4 viewer of one module document, composed once per request. */
export function ModuleDocumentPreview({ document, ...viewer }: PreviewProps) {
  const options = useMemo(() => composeModuleDocument(document), [document]);
  return <DocumentViewer {...viewer} options={options} genererPdfBase64={(p) => exportPdfBase64(options, p)} />;
}
