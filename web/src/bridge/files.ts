// Saving, sharing and printing: through the desktop host when there is one,
// else with what a browser can do.

import { appFolderName } from './encoding';
import { SYSTEM_TEXTS } from './system';
import { errorText, findDesktopHost, type DesktopHost } from './host';

export interface SaveResult {
  ok: boolean;
  chemin: string;
  message: string;
}

export interface OperationResult {
  ok: boolean;
  message: string;
}

const URL_RELEASE_DELAY_MS = 1500;
const PRINT_DELAY_MS = 180;
const PRINT_FRAME_LIFETIME_MS = 3000;

/** Base64 characters saved so far out of the total, when the total is known. */
export type SaveProgress = (saved: number, total: number) => void;

/** Above this many Base64 characters a file goes to the host in pieces. */
export const PIECE_THRESHOLD = 4 * 1024 * 1024;
/** A multiple of 4: each slice of one Base64 text decodes on its own. */
export const PIECE_CHARS = 4 * 1024 * 1024;

const SAVE_FAILED = SYSTEM_TEXTS.saveFailed;

function savedAt(answer: unknown): SaveResult {
  const chemin = typeof answer === 'string' ? answer : String(answer ?? '');
  return { ok: true, chemin, message: `Fichier enregistré dans : ${chemin}` };
}

function* slicesOf(contentBase64: string): Generator<string> {
  for (let start = 0; start < contentBase64.length; start += PIECE_CHARS) {
    yield contentBase64.slice(start, start + PIECE_CHARS);
  }
}

function downloadInBrowser(fileName: string, mimeType: string, pieces: string[]): SaveResult {
  try {
    return downloadBytesInBrowser(fileName, mimeType, pieces.map((piece) => Uint8Array.from(atob(piece), (c) => c.charCodeAt(0))));
  } catch (error) {
    return { ok: false, chemin: '', message: `Échec du téléchargement : ${errorText(error)}` };
  }
}

/** Where there is no host: the browser downloads the joined pieces. */
export function downloadBytesInBrowser(fileName: string, mimeType: string, parts: Uint8Array<ArrayBuffer>[]): SaveResult {
  try {
    const address = URL.createObjectURL(new Blob(parts, { type: mimeType }));
    const link = document.createElement('a');
    link.href = address;
    link.download = fileName;
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(address), URL_RELEASE_DELAY_MS);
    return { ok: true, chemin: fileName, message: `Fichier « ${fileName} » téléchargé.` };
  } catch (error) {
    return { ok: false, chemin: '', message: `Échec du téléchargement : ${errorText(error)}` };
  }
}

/**
 * Saves a file handed over as Base64 pieces, each of which decodes on its own
 * (a producer may end every piece with '=' fill). The host writes them into a
 * temporary file that takes the final name only once the last piece is in, so
 * a failure or a closed window never leaves half a file. `total` is the sum of
 * the pieces' lengths, for progress; 0 when unknown.
 */
export async function saveLocalFileInPieces(
  fileName: string,
  mimeType: string,
  pieces: Iterable<string> | AsyncIterable<string>,
  options: { openAfter?: boolean; total?: number; onProgress?: SaveProgress } = {},
): Promise<SaveResult> {
  const host = findDesktopHost();
  if (!host) {
    const collected: string[] = [];
    for await (const piece of pieces) collected.push(piece);
    return downloadInBrowser(fileName, mimeType, collected);
  }
  return saveThroughHost(host, fileName, pieces, {
    ...options,
    send: (jeton, rang, contenuBase64) => host.invoke('enregistrement_ajouter', { jeton, rang, contenuBase64 }),
    sizeOf: (piece) => piece.length,
  });
}

/** How one piece reaches a save the host began, and what it counts for progress. */
export interface PieceSender<P> {
  send(jeton: string, rang: number, piece: P): Promise<unknown>;
  sizeOf(piece: P): number;
  openAfter?: boolean;
  total?: number;
  onProgress?: SaveProgress;
}

/**
 * Begins a save on the host, hands it the pieces in order, and finishes it;
 * on any failure the host drops what it wrote.
 */
export async function saveThroughHost<P>(
  host: DesktopHost,
  fileName: string,
  pieces: Iterable<P> | AsyncIterable<P>,
  sender: PieceSender<P>,
): Promise<SaveResult> {
  let jeton = '';
  try {
    jeton = String(await host.invoke('enregistrement_debuter', { dossierApp: appFolderName(), nomFichier: fileName }));
    let rang = 0;
    let saved = 0;
    for await (const piece of pieces) {
      await sender.send(jeton, rang, piece);
      rang += 1;
      saved += sender.sizeOf(piece);
      sender.onProgress?.(saved, sender.total ?? 0);
    }
    const answer = await host.invoke('enregistrement_terminer', { jeton, ouvrirApres: sender.openAfter ?? false });
    return savedAt(answer);
  } catch (error) {
    if (jeton) await host.invoke('enregistrement_abandonner', { jeton }).catch(() => undefined);
    return { ok: false, chemin: '', message: SAVE_FAILED + errorText(error) };
  }
}

export async function saveLocalFile(
  fileName: string,
  mimeType: string,
  contentBase64: string,
  openAfter = false,
  onProgress?: SaveProgress,
): Promise<SaveResult> {
  const host = findDesktopHost();
  if (!host) return downloadInBrowser(fileName, mimeType, [contentBase64]);
  if (contentBase64.length > PIECE_THRESHOLD) {
    return saveLocalFileInPieces(fileName, mimeType, slicesOf(contentBase64), {
      openAfter,
      total: contentBase64.length,
      ...(onProgress ? { onProgress } : {}),
    });
  }
  try {
    const answer = await host.invoke('enregistrer_fichier_local', {
      dossierApp: appFolderName(),
      nomFichier: fileName,
      contenuBase64: contentBase64,
      ouvrirApres: openAfter,
    });
    return savedAt(answer);
  } catch (error) {
    return { ok: false, chemin: '', message: SAVE_FAILED + errorText(error) };
  }
}

export async function shareFile(
  fileName: string,
  mimeType: string,
  contentBase64: string,
  _title = '',
): Promise<OperationResult> {
  const saved = await saveLocalFile(fileName, mimeType, contentBase64, false);
  if (!saved.ok) return { ok: false, message: saved.message };
  return { ok: true, message: `Fichier prêt à partager : ${saved.chemin || fileName}` };
}

function printMainWindow(): OperationResult {
  try {
    window.print();
  } catch {
    // The page learns nothing of the print outcome either way.
  }
  return { ok: true, message: "Fenêtre d'impression ouverte." };
}

const PRINT_SENT_MESSAGE = "Aperçu d'impression A4 envoyé vers l'imprimante.";
const PRINT_TO_FILE_HANDLER = 'kuvelaImpressionFichier';
const PRINT_LAYOUT_HANDLER = 'kuvelaMiseEnPage';
const PRINT_TO_FILE_ATTRIBUTE = 'data-impression-fichier';

type Paper = 'portrait' | 'landscape';

interface HostHandler {
  postMessage(request: object): Promise<unknown>;
}

function hostHandler(name: string): HostHandler | null {
  const scope = window as unknown as { webkit?: { messageHandlers?: { [name: string]: HostHandler | undefined } } };
  return scope.webkit?.messageHandlers?.[name] ?? null;
}

function paperOf(orientation: string): Paper {
  return orientation === 'landscape' || orientation === 'paysage' ? 'landscape' : 'portrait';
}

/**
 * The desktop host starts the print dialog on the paper announced here: the
 * print page's own page rule alone does not turn the dialog's paper.
 */
async function announcePaper(paper: Paper): Promise<void> {
  try {
    await hostHandler(PRINT_LAYOUT_HANDLER)?.postMessage({ orientation: paper });
  } catch {
    // The dialog then opens on its last paper; the person can still turn it.
  }
}

/**
 * The print page inside the window: its own styles stay in a shadow tree,
 * and on paper everything else of the window is hidden.
 */
function mountForWindowPrint(html: string): () => void {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const holder = document.createElement('div');
  holder.setAttribute(PRINT_TO_FILE_ATTRIBUTE, '');
  const tree = holder.attachShadow({ mode: 'open' });
  tree.append(...Array.from(parsed.head.querySelectorAll('style')), ...Array.from(parsed.body.childNodes));
  const pageRule = /@page\s*{[^}]*}/.exec(html)?.[0] ?? '';
  const paper = document.createElement('style');
  paper.textContent = `${pageRule}
@media screen { [${PRINT_TO_FILE_ATTRIBUTE}] { display: none; } }
@media print {
  html, body { height: auto !important; overflow: visible !important; margin: 0 !important; padding: 0 !important; background: #fff !important; }
  body > :not([${PRINT_TO_FILE_ATTRIBUTE}]) { display: none !important; }
  [${PRINT_TO_FILE_ATTRIBUTE}] { display: block; color: #111318; font-family: Inter, Arial, sans-serif; }
}`;
  document.head.appendChild(paper);
  document.body.appendChild(holder);
  return () => {
    holder.remove();
    paper.remove();
  };
}

async function printWindowToFile(handler: HostHandler, html: string, jobName: string): Promise<OperationResult> {
  const unmount = mountForWindowPrint(html);
  try {
    await handler.postMessage({ nom: jobName });
    return { ok: true, message: PRINT_SENT_MESSAGE };
  } catch (error) {
    return { ok: false, message: `Échec de l'impression : ${errorText(error)}` };
  } finally {
    unmount();
  }
}

/**
 * Prints the HTML page through an invisible frame and the web view's own
 * print dialog. The PDF serves the mobile packaging.
 */
export async function printHtmlDocument(
  _pdfBase64: string,
  html: string,
  jobName: string,
  orientation: 'portrait' | 'paysage' | string = 'portrait',
): Promise<OperationResult> {
  await announcePaper(paperOf(orientation));
  // A web view under test automation ignores print requests from scripts;
  // there the host offers a handler that prints the window to a PDF file.
  const toFile = hostHandler(PRINT_TO_FILE_HANDLER);
  if (toFile) return printWindowToFile(toFile, html, jobName);
  try {
    const frame = document.createElement('iframe');
    Object.assign(frame.style, {
      position: 'fixed',
      right: '0',
      bottom: '0',
      width: '0',
      height: '0',
      border: '0',
      visibility: 'hidden',
    });
    document.body.appendChild(frame);
    const frameDocument = frame.contentDocument ?? frame.contentWindow?.document ?? null;
    if (!frameDocument) {
      frame.remove();
      return printMainWindow();
    }
    frameDocument.open();
    frameDocument.write(html);
    frameDocument.close();
    setTimeout(() => {
      try {
        frame.contentWindow?.focus();
        frame.contentWindow?.print();
      } catch {
        window.print();
      }
      setTimeout(() => frame.remove(), PRINT_FRAME_LIFETIME_MS);
    }, PRINT_DELAY_MS);
    return { ok: true, message: PRINT_SENT_MESSAGE };
  } catch {
    return printMainWindow();
  }
}
