// Base64 for handing file contents to the host, and the documents folder name.

const SLICE_BYTES = 32768;

type NativeBase64 = { toBase64?: (this: Uint8Array) => string };

/**
 * Standard Base64 (with '+', '/' and '=' fill), by the engine's own encoder
 * where it has one. Elsewhere the bytes become a one-character-per-byte string
 * slice by slice, which keeps each conversion call under the engine's
 * argument-count limit for large PDFs.
 */
export function bytesToBase64(bytes: Uint8Array): string {
  const native = (bytes as NativeBase64).toBase64;
  if (typeof native === 'function') return native.call(bytes);
  let binary = '';
  for (let start = 0; start < bytes.length; start += SLICE_BYTES) {
    binary += String.fromCharCode(...bytes.subarray(start, start + SLICE_BYTES));
  }
  return btoa(binary);
}

export function textToBase64(text: string): string {
  return bytesToBase64(new TextEncoder().encode(text));
}

export const APP_DISPLAY_NAME = 'Kuvela Centre Soins Pro';

/** The display name reduced to accent-free ASCII letters, digits, spaces, '_' and '-'. */
export function appFolderName(displayName: string = APP_DISPLAY_NAME): string {
  const folder = displayName
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9 _-]/g, '')
    .trim();
  return folder === '' ? 'KUVELA' : folder;
}
