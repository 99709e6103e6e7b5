import { createHash, pbkdf2Sync } from 'node:crypto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  deriveSecretHash,
  hexToBytes,
  isIdleExpired,
  randomHex,
  randomUuid,
  sha256Hex,
} from './crypto';

const nodeSha256 = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex');
const nodePbkdf2 = (secret: string, saltHex: string, iterations: number) =>
  pbkdf2Sync(secret, Buffer.from(saltHex, 'hex'), iterations, 32, 'sha256').toString('hex');

afterEach(() => vi.unstubAllGlobals());

describe('sha256Hex', () => {
  it.each([
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
    ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
  ])('hashes %j to the standard digest', (text, digest) => {
    expect(sha256Hex(text)).toBe(digest);
  });

  it.each([
    ['accents and symbols', 'Chaîne intacte — 1 250 FCFA | Réf. ✓ 😀'],
    ['text longer than the reused buffer', 'é'.repeat(5000)],
    ['short text after a long one', 'x'],
    // Where the padding and the length spill into one more block.
    ...[55, 56, 63, 64, 119, 120].map((n) => [`${n} bytes`, 'a'.repeat(n)] as [string, string]),
  ])('hashes the UTF-8 bytes of %s', (_, text) => {
    expect(sha256Hex(text)).toBe(nodeSha256(text));
  });
});

describe('deriveSecretHash', () => {
  it('matches the published PBKDF2-HMAC-SHA-256 vector', async () => {
    // "salt" written as hexadecimal text.
    expect(await deriveSecretHash('passwd', '73616c74', 1)).toBe(
      '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc',
    );
  });

  it('uses 600000 iterations unless told otherwise', async () => {
    const salt = 'a1b2c3d4e5f60718293a4b5c6d7e8f90';
    expect(await deriveSecretHash('123456', salt)).toBe(nodePbkdf2('123456', salt, 600000));
  });

  it('gives the same hash without WebCrypto, as on plain-http pages', async () => {
    const salt = randomHex();
    vi.stubGlobal('crypto', { getRandomValues: crypto.getRandomValues.bind(crypto) });
    expect(globalThis.crypto.subtle).toBeUndefined();
    expect(await deriveSecretHash('mot de passe é', salt, 1000)).toBe(
      nodePbkdf2('mot de passe é', salt, 1000),
    );
  });
});

describe('randomHex and randomUuid', () => {
  it('gives 2n lower-case hexadecimal characters, 16 bytes by default', () => {
    expect(randomHex()).toMatch(/^[0-9a-f]{32}$/);
    expect(randomHex(3)).toMatch(/^[0-9a-f]{6}$/);
    expect(randomHex()).not.toBe(randomHex());
  });

  it('builds version 4 UUIDs from getRandomValues alone', () => {
    vi.stubGlobal('crypto', { getRandomValues: crypto.getRandomValues.bind(crypto) });
    const ids = new Set(Array.from({ length: 200 }, randomUuid));
    expect(ids.size).toBe(200);
    for (const id of ids) {
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    }
  });
});

describe('hexToBytes', () => {
  it.each([
    ['00ff10', [0, 255, 16]],
    ['ABcd', [171, 205]],
    ['abc', [171]],
    ['zz01', [0, 1]],
    ['', []],
  ])('reads %j two characters per byte', (hex, bytes) => {
    expect([...hexToBytes(hex)]).toEqual(bytes);
  });
});

describe('isIdleExpired', () => {
  const now = 1_800_000_000_000;
  it.each([
    [0, false],
    [null, false],
    [undefined, false],
    [now, false],
    [now - 899_999, false],
    [now - 900_000, true],
    [now - 3_600_000, true],
  ])('since %j gives %j', (since, expired) => {
    expect(isIdleExpired(since, now)).toBe(expired);
  });
});
