// Renders documents off the page's thread, so a long list keeps the window answering.

import { renderPdfBase64 } from './generator';
import { buildPdfDefinition } from './pdfDefinition';
import type { DocumentOptions } from './types';

export interface RenderRequest {
  id: number;
  options: DocumentOptions;
}

export type RenderAnswer =
  | { id: number; progress: number }
  | { id: number; ok: true; base64: string }
  | { id: number; ok: false; message: string };

const PROGRESS_STEP = 0.05;

self.onmessage = async (event: MessageEvent<RenderRequest>) => {
  const { id, options } = event.data;
  let reported = 0;
  try {
    const base64 = await renderPdfBase64(buildPdfDefinition(options), (fraction) => {
      if (fraction - reported < PROGRESS_STEP) return;
      reported = fraction;
      self.postMessage({ id, progress: fraction } satisfies RenderAnswer);
    });
    self.postMessage({ id, ok: true, base64 } satisfies RenderAnswer);
  } catch (error) {
    self.postMessage({ id, ok: false, message: error instanceof Error ? error.message : String(error) } satisfies RenderAnswer);
  }
};
