import { bytesToBase64, saveLocalFileInPieces, type SaveResult } from '../../bridge';
import { pauseForPage } from '../../core';

// About 3 MB of Base64 per piece for an ASCII text.
const TEXT_SLICE = 1 << 21;

/** Where a slice may end without splitting a surrogate pair. */
function sliceEnd(text: string, end: number): number {
  if (end >= text.length) return text.length;
  const code = text.charCodeAt(end - 1);
  return code >= 0xd800 && code <= 0xdbff ? end - 1 : end;
}

/** The text's UTF-8 bytes as Base64 pieces, each decoding on its own, with pauses between them. */
export async function* textPieces(text: string): AsyncGenerator<string> {
  const encoder = new TextEncoder();
  for (let start = 0; start < text.length; ) {
    const end = sliceEnd(text, start + TEXT_SLICE);
    yield bytesToBase64(encoder.encode(text.slice(start, end)));
    start = end;
    await pauseForPage();
  }
}

/**
 * Saves a JSON text into the application's documents folder without opening
 * it, in pieces: a package of a large centre is tens of megabytes.
 */
export function saveJsonFile(fileName: string, text: string): Promise<SaveResult> {
  return saveLocalFileInPieces(fileName, 'application/json', textPieces(text));
}

/** The chosen file, if any. The chooser is emptied for the next choice. */
export function chosenFile(event: Event): File | null {
  const input = event.currentTarget as HTMLInputElement;
  const file = input.files?.[0] ?? null;
  input.value = '';
  return file;
}

/** The chosen file's text, or null when it cannot be read. The chooser is emptied for the next choice. */
export async function chosenFileText(event: Event): Promise<string | null> {
  const file = chosenFile(event);
  if (!file) return null;
  try {
    return await file.text();
  } catch {
    return null;
  }
}
