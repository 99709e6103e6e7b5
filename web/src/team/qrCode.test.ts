import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { chooseVersion, qrCodeSvg, reedSolomon } from './qrCode';

const folder = mkdtempSync(path.join(tmpdir(), 'kuvela-qr-'));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

/** Reads the SVG back into pixels (the modules of its path) and writes a greyscale image. */
function svgToPgm(dataUrl: string, scale = 6): { file: string; viewBox: number } {
  const svg = decodeURIComponent(dataUrl.slice('data:image/svg+xml;charset=utf-8,'.length));
  const n = Number(/viewBox="0 0 (\d+) \1"/.exec(svg)![1]);
  const pixels = new Uint8Array(n * scale * n * scale).fill(255);
  for (const [, x, y] of svg.matchAll(/M(\d+),(\d+)h1v1h-1z/g)) {
    for (let dy = 0; dy < scale; dy++) {
      const start = (Number(y) * scale + dy) * n * scale + Number(x) * scale;
      pixels.fill(0x11, start, start + scale);
    }
  }
  const file = path.join(folder, `qr-${n}-${Math.random().toString(36).slice(2)}.pgm`);
  writeFileSync(file, Buffer.concat([Buffer.from(`P5 ${n * scale} ${n * scale} 255\n`), pixels]));
  return { file, viewBox: n };
}

function decode(file: string): string {
  return execFileSync('zbarimg', ['--quiet', '--raw', '-Sbinary', file], { stdio: ['ignore', 'pipe', 'ignore'] }).toString('utf8');
}

describe('qrCodeSvg', () => {
  it.each([
    [17, 1, 29],
    [18, 2, 33],
    [100, 5, 45],
    [106, 5, 45],
    [107, 6, 49],
    [154, 7, 53],
    [192, 8, 57],
  ])('%i bytes: version %i, view box %i, read back by a QR reader', (bytes, version, viewBox) => {
    const text = ('http://kuvela-equipe.lan:47820/rejoindre-equipe?invite=042917' + 'a'.repeat(200)).slice(0, bytes);
    expect(new TextEncoder().encode(text).length).toBe(bytes);
    expect(chooseVersion(bytes)).toBe(version);
    const image = svgToPgm(qrCodeSvg(text, 200));
    expect(image.viewBox).toBe(viewBox);
    expect(decode(image.file)).toBe(text);
  });

  it('encodes UTF-8 text and keeps only the first 192 bytes of a longer one', () => {
    const accented = 'http://kuvela-equipe.lan/rejoindre-equipe?invite=000042&nom=équipe à côté';
    expect(decode(svgToPgm(qrCodeSvg(accented)).file)).toBe(accented);
    const long = 'x'.repeat(250);
    const image = svgToPgm(qrCodeSvg(long));
    expect(image.viewBox).toBe(57);
    expect(decode(image.file)).toBe('x'.repeat(192));
  });

  it('draws the picture as described: size, white ground, one dark path', () => {
    const svg = decodeURIComponent(qrCodeSvg('a', 200).split(',').slice(1).join(','));
    expect(svg).toMatch(
      /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" width="200" height="200" viewBox="0 0 29 29"><rect width="100%" height="100%" fill="#FFFFFF"\/><path fill="#111318" d="M4,4h1v1h-1z/,
    );
    expect(qrCodeSvg('a')).toContain('width%3D%22220%22');
  });

  it('computes the standard Reed-Solomon remainder', () => {
    // "HELLO WORLD" at version 1-M, the worked example of the standard.
    const data = [32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17];
    expect(reedSolomon(data, 10)).toEqual([196, 35, 39, 119, 235, 215, 231, 226, 93, 23]);
  });
});
