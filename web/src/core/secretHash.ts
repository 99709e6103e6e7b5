import { pbkdf2Sha256 } from './pbkdf2Sha256';

export const HEX_PAIRS = Array.from({ length: 256 }, (_, byte) => byte.toString(16).padStart(2, '0'));

/** Lower-case, two characters per byte, leading zero kept. */
export function bytesToHex(bytes: Uint8Array): string {
  let hex = '';
  for (const byte of bytes) hex += HEX_PAIRS[byte];
  return hex;
}

/**
 * Reads two characters per byte. A stray last character is ignored and a pair
 * that is not hexadecimal reads as 0, so a damaged salt still yields a hash
 * (that simply does not match) instead of an exception at the unlock screen.
 */
export function hexToBytes(hex: string): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(Math.floor(hex.length / 2));
  for (let i = 0; i < bytes.length; i++) {
    const value = Number.parseInt(hex.slice(2 * i, 2 * i + 2), 16);
    bytes[i] = Number.isNaN(value) ? 0 : value;
  }
  return bytes;
}

/** PBKDF2-HMAC-SHA-256 computed in JavaScript, for pages without WebCrypto. */
export function deriveSecretHashSync(secret: string, saltHex: string, iterations: number): string {
  return bytesToHex(pbkdf2Sha256(new TextEncoder().encode(secret), hexToBytes(saltHex), iterations, 32));
}
