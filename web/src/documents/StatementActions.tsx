// "Aperçu & PDF A4" and "Imprimer" for a statement the shell builds on demand:
// the preview opens the A4 viewer; printing goes at once, without a status
// line (the print dialog is the feedback).

import { useState } from 'preact/hooks';
import { printDocument } from './output';
import { PreviewViewer } from './PreviewViewer';
import type { PreviewRequest } from './reports';

interface StatementActionsProps {
  statement(): PreviewRequest;
  previewTestId: string;
  printTestId: string;
  disabled?: boolean;
}

export function StatementActions({ statement, previewTestId, printTestId, disabled = false }: StatementActionsProps) {
  const [preview, setPreview] = useState<PreviewRequest | null>(null);
  const printNow = async () => {
    const request = statement();
    try {
      await printDocument(request.build(request.orientation));
    } catch {
      // Printed without a status line: the print dialog is the feedback.
    }
  };
  return (
    <>
      <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid={previewTestId} disabled={disabled} onClick={() => setPreview(statement())}>
        Aperçu & PDF A4
      </button>
      <button type="button" class="kuvela-btn" data-testid={printTestId} disabled={disabled} onClick={() => void printNow()}>
        Imprimer
      </button>
      {preview && <PreviewViewer request={preview} onClose={() => setPreview(null)} />}
    </>
  );
}
