// DocumentOptions to a PDF file or to paper, through the page's file and print operations.

import { hasMobileHost, printHtmlDocument, saveLocalFile, saveLocalFileInPieces } from '../bridge';
import { renderPdfBase64, type ProgressFn } from './generator';
import { normalOrientation } from './geometry';
import { buildPdfDefinition } from './pdfDefinition';
import type { RenderAnswer, RenderRequest } from './pdf.worker';
import { buildPrintHtml } from './printHtml';
import { packDocument } from './renderMessage';
import type { DocumentOptions, OutputResult } from './types';

interface Pending {
  resolve(base64: string): void;
  reject(error: Error): void;
  onProgress?: ProgressFn;
}

// Built as an entry beside the page's own scripts (see the build settings), so
// it shares the generator and font chunks with the page.
const RENDER_WORKER_FILE = './pdf-render.js';

// One worker for the page's life: the generator loads in it once.
let worker: Worker | null | undefined;
// Whether the worker has been given a document yet (a warm-up counts).
let warmed = false;
// Enough rows for every style of a list to be laid out once.
const WARM_UP_ROWS = 30;
let nextId = 1;
const pending = new Map<number, Pending>();

function failAll(message: string): void {
  for (const job of pending.values()) job.reject(new Error(message));
  pending.clear();
}

function renderWorker(): Worker | null {
  if (worker !== undefined) return worker;
  // Unbuilt sources (tests, development) render on the page.
  if (typeof Worker === 'undefined' || !import.meta.env.PROD) return (worker = null);
  try {
    worker = new Worker(new URL(RENDER_WORKER_FILE, import.meta.url), { type: 'module' });
  } catch {
    return (worker = null);
  }
  worker.onmessage = (event: MessageEvent<RenderAnswer>) => {
    const answer = event.data;
    const job = pending.get(answer.id);
    if (!job) return;
    if ('progress' in answer) {
      job.onProgress?.(answer.progress);
      return;
    }
    pending.delete(answer.id);
    if (answer.ok) job.resolve(answer.base64);
    else job.reject(new Error(answer.message));
  };
  worker.onerror = (event) => {
    event.preventDefault();
    worker?.terminate();
    worker = null;
    warmed = false;
    failAll('le générateur PDF a cessé de répondre');
  };
  return worker;
}

function renderInWorker(target: Worker, options: DocumentOptions, onProgress?: ProgressFn): Promise<string> {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject, onProgress });
    warmed = true;
    target.postMessage({ id, options: packDocument(options) } satisfies RenderRequest);
  });
}

function withDefaults(options: DocumentOptions): DocumentOptions {
  return { ...options, orientation: normalOrientation(options.orientation) };
}

/**
 * Starts the render worker while a document is on screen: it loads the
 * generator and renders the first rows of that document, so the fonts are
 * parsed and the code warm before an output is asked for. Done once per worker.
 */
export function prepareRenderer(options: DocumentOptions): void {
  if (warmed) return;
  const target = renderWorker();
  if (!target) return;
  warmed = true;
  const document = withDefaults(options);
  const sample: DocumentOptions = {
    ...document,
    lignes: document.lignes.slice(0, WARM_UP_ROWS),
    ...(document.alignementsCellules ? { alignementsCellules: document.alignementsCellules.slice(0, WARM_UP_ROWS) } : {}),
  };
  target.postMessage({ warmUp: true, options: packDocument(sample) } satisfies RenderRequest);
}

/** Base64 PDF of the document; long documents render in a worker with progress. */
export async function exportPdfBase64(options: DocumentOptions, onProgress?: ProgressFn): Promise<{ ok: true; base64: string }> {
  const document = withDefaults(options);
  const target = renderWorker();
  const base64 = target
    ? await renderInWorker(target, document, onProgress).catch(() => renderPdfBase64(buildPdfDefinition(document), onProgress))
    : await renderPdfBase64(buildPdfDefinition(document), onProgress);
  return { ok: true, base64 };
}

// A long document reaches the host in pieces: handing over one message holds
// the page's thread for as long as the whole text takes to copy. A multiple
// of 4, so each piece decodes on its own.
const SAVE_PIECE_CHARS = 256 * 1024;

function* piecesOf(base64: string): Generator<string> {
  for (let start = 0; start < base64.length; start += SAVE_PIECE_CHARS) yield base64.slice(start, start + SAVE_PIECE_CHARS);
}

export function pdfFileName(name: string): string {
  return /\.pdf$/i.test(name) ? name : `${name}.pdf`;
}

export async function savePdf(options: DocumentOptions, fileName: string, openAfter = true, onProgress?: ProgressFn): Promise<OutputResult> {
  const document = withDefaults(options);
  const { base64 } = await exportPdfBase64(document, onProgress);
  const saved =
    base64.length > SAVE_PIECE_CHARS
      ? await saveLocalFileInPieces(pdfFileName(fileName), 'application/pdf', piecesOf(base64), { openAfter, total: base64.length })
      : await saveLocalFile(pdfFileName(fileName), 'application/pdf', base64, openAfter);
  // The worker built the description it rendered; the page builds it again only when asked.
  return {
    ok: saved.ok,
    chemin: saved.chemin,
    message: saved.message,
    get definition() {
      return buildPdfDefinition(document);
    },
  };
}

export async function printDocument(options: DocumentOptions, onProgress?: ProgressFn): Promise<OutputResult> {
  const document = withDefaults(options);
  const definition = buildPdfDefinition(document);
  // Only the mobile packaging prints the PDF; the desktop prints the HTML page.
  const base64 = hasMobileHost() ? (await exportPdfBase64(document, onProgress)).base64 : '';
  const printed = await printHtmlDocument(base64, buildPrintHtml(document), document.titre, document.orientation);
  return { ok: printed.ok, message: printed.message, definition };
}
