import { pbkdf2Sync, webcrypto } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { pbkdf2Sha256 } from './pbkdf2Sha256';

const ascii = (text: string) => new TextEncoder().encode(text);
const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString('hex');
const bytes = (length: number, seed: number) => Uint8Array.from({ length }, (_, i) => (i * 31 + seed) & 0xff);

async function webCrypto(password: Uint8Array<ArrayBuffer>, salt: Uint8Array<ArrayBuffer>, iterations: number, dkLen: number) {
  const key = await webcrypto.subtle.importKey('raw', password, 'PBKDF2', false, ['deriveBits']);
  const bits = await webcrypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, key, dkLen * 8);
  return hex(new Uint8Array(bits));
}

describe('pbkdf2Sha256', () => {
  it.each([
    // The scrypt RFC's PBKDF2-HMAC-SHA256 vectors (64 bytes: two output blocks).
    [
      'passwd',
      'salt',
      1,
      '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783',
    ],
    [
      'Password',
      'NaCl',
      80000,
      '4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d',
    ],
  ])('gives the published vector for %j / %j, %i iterations', (password, salt, iterations, expected) => {
    expect(hex(pbkdf2Sha256(ascii(password), ascii(salt), iterations, 64))).toBe(expected);
  });

  // Keys longer than a block are hashed first; salts that, with the block index, fill
  // one block exactly or spill into a second; outputs that end inside a block.
  it.each([
    [0, 16, 3, 32],
    [6, 16, 2, 32],
    [64, 16, 2, 32],
    [65, 16, 2, 32],
    [200, 55, 3, 33],
    [10, 56, 2, 20],
    [10, 60, 2, 96],
    [10, 0, 1, 1],
  ])('matches WebCrypto for a %i-byte key, %i-byte salt, %i iterations, %i bytes', async (keyLength, saltLength, iterations, dkLen) => {
    const password = bytes(keyLength, 1);
    const salt = bytes(saltLength, 2);
    expect(hex(pbkdf2Sha256(password, salt, iterations, dkLen))).toBe(await webCrypto(password, salt, iterations, dkLen));
  });

  it('matches WebCrypto at the iteration count used for PINs and passwords', async () => {
    const password = ascii('mot de passe é');
    const salt = bytes(16, 9);
    const expected = pbkdf2Sync(password, salt, 600000, 32, 'sha256').toString('hex');
    expect(hex(pbkdf2Sha256(password, salt, 600000, 32))).toBe(expected);
    expect(await webCrypto(password, salt, 600000, 32)).toBe(expected);
  });
});
