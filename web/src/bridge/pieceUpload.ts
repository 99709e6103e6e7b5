// Large files handed to the desktop host as raw bytes. A save is begun and
// finished through the bridge as for Base64 pieces, but each piece travels as
// the body of a POST to the page's own origin: through the message bridge,
// Base64 text costs several times the bytes it carries.

import { downloadBytesInBrowser, saveThroughHost, type SaveProgress, type SaveResult } from './files';
import { findDesktopHost } from './host';

/** Where the host takes piece `rang` of the save named by `jeton`. */
export function pieceAddress(jeton: string, rang: number): string {
  return `/enregistrement/${encodeURIComponent(jeton)}/${rang}`;
}

async function uploadPiece(jeton: string, rang: number, piece: Uint8Array<ArrayBuffer>): Promise<void> {
  const response = await fetch(pieceAddress(jeton, rang), { method: 'POST', body: piece });
  // The host refuses in French, in the answer's text.
  if (!response.ok) throw new Error((await response.text()) || `Morceau ${rang} refusé`);
}

/**
 * Saves a file handed over as byte pieces, in order. As with Base64 pieces,
 * the file takes its name only once the last piece is in. Progress counts bytes.
 */
export async function saveBytesInPieces(
  fileName: string,
  mimeType: string,
  pieces: Iterable<Uint8Array<ArrayBuffer>> | AsyncIterable<Uint8Array<ArrayBuffer>>,
  options: { openAfter?: boolean; total?: number; onProgress?: SaveProgress } = {},
): Promise<SaveResult> {
  const host = findDesktopHost();
  if (!host) {
    const collected: Uint8Array<ArrayBuffer>[] = [];
    for await (const piece of pieces) collected.push(piece);
    return downloadBytesInBrowser(fileName, mimeType, collected);
  }
  return saveThroughHost(host, fileName, pieces, { ...options, send: uploadPiece, sizeOf: (piece) => piece.length });
}
