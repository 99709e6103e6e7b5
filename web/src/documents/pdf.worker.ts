// Renders documents off the page's thread, so a long list keeps the window answering.

import { loadPdfGenerator, renderPdfBase64, textWidth } from './generator';
import { buildPdfDefinition } from './pdfDefinition';
import { unpackDocument, type PackedDocument } from './renderMessage';
import type { DocumentOptions } from './types';

/** A document to render and answer, or one rendered only to have the generator ready, answered by nothing. */
export type RenderRequest = { id: number; options: PackedDocument | DocumentOptions } | { warmUp: true; options: PackedDocument | DocumentOptions };

export type RenderAnswer =
  | { id: number; progress: number }
  | { id: number; ok: true; base64: string }
  | { id: number; ok: false; message: string };

const PROGRESS_STEP = 0.05;

async function render(id: number, options: DocumentOptions): Promise<void> {
  let reported = 0;
  try {
    // The loaded generator's faces measure the table cells that hold on one line.
    await loadPdfGenerator();
    const base64 = await renderPdfBase64(buildPdfDefinition(options, textWidth), (fraction) => {
      if (fraction - reported < PROGRESS_STEP) return;
      reported = fraction;
      self.postMessage({ id, progress: fraction } satisfies RenderAnswer);
    });
    self.postMessage({ id, ok: true, base64 } satisfies RenderAnswer);
  } catch (error) {
    self.postMessage({ id, ok: false, message: error instanceof Error ? error.message : String(error) } satisfies RenderAnswer);
  }
}

// Documents asked for and not yet started.
let waiting = 0;

async function warmUp(options: DocumentOptions): Promise<void> {
  try {
    await loadPdfGenerator();
    // A document asked for during the load warms the generator itself, sooner.
    if (waiting > 0) return;
    await renderPdfBase64(buildPdfDefinition(options, textWidth));
  } catch {
    // The real document that follows reports any failure itself.
  }
}

// One document at a time: a document waits for the one before it (the
// warm-up included) instead of sharing the thread with it.
let queue: Promise<void> = Promise.resolve();

self.onmessage = (event: MessageEvent<RenderRequest>) => {
  const request = event.data;
  if ('warmUp' in request) {
    queue = queue.then(() => warmUp(unpackDocument(request.options)));
    return;
  }
  waiting += 1;
  queue = queue.then(() => {
    waiting -= 1;
    return render(request.id, unpackDocument(request.options));
  });
};
