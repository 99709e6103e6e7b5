// The document side of a workspace: composing, previewing, printing and saving. Its code
// (the A4 viewer and the print page) loads at the first document a person asks for.

import {
  composeModuleDocument,
  DocumentViewer,
  exportPdfBase64,
  LAYING_OUT,
  LayoutWait,
  useLaidOut,
  type DocumentViewerProps,
  type ModuleDocumentRequest,
} from '../documents';

export { composeModuleDocument, printDocument, savePdf } from '../documents';

type PreviewProps = Omit<DocumentViewerProps, 'options' | 'genererPdfBase64'> & { document: ModuleDocumentRequest };

/**
 * The A4 viewer of one module document, composed once per request and orientation. While
 * another orientation of the same records is composed, the viewer keeps the one it shows.
 */
export function ModuleDocumentPreview({ document, statutOperation, ...viewer }: PreviewProps) {
  const layout = useLaidOut(() => composeModuleDocument(document), [document.records, document]);
  const options = layout.laidOut;
  if (!options || layout.failed) return <LayoutWait failed={layout.failed} />;
  return (
    <DocumentViewer
      {...viewer}
      statutOperation={layout.pending ? LAYING_OUT : statutOperation}
      options={options}
      genererPdfBase64={(p) => exportPdfBase64(options, p)}
    />
  );
}
