// QR code (model 2) of a short text: byte mode, error-correction level L, versions 1 to 8,
// mask pattern 0, a 4-module quiet zone. Enough for an invitation link, small and exact.

interface VersionSpec {
  /** Data codewords at level L. */
  data: number;
  /** Error-correction codewords per block. */
  ecPerBlock: number;
  blocks: number;
  alignment: number[];
}

const VERSIONS: readonly VersionSpec[] = [
  { data: 19, ecPerBlock: 7, blocks: 1, alignment: [] },
  { data: 34, ecPerBlock: 10, blocks: 1, alignment: [6, 18] },
  { data: 55, ecPerBlock: 15, blocks: 1, alignment: [6, 22] },
  { data: 80, ecPerBlock: 20, blocks: 1, alignment: [6, 26] },
  { data: 108, ecPerBlock: 26, blocks: 1, alignment: [6, 30] },
  { data: 136, ecPerBlock: 18, blocks: 2, alignment: [6, 34] },
  { data: 156, ecPerBlock: 20, blocks: 2, alignment: [6, 22, 38] },
  { data: 194, ecPerBlock: 24, blocks: 2, alignment: [6, 24, 42] },
];

const MAX_BYTES = VERSIONS[VERSIONS.length - 1]!.data - 2;
/** Level L, mask 0, already coded and masked. */
const FORMAT_BITS = 0x77c4;
const VERSION_BITS: Readonly<Record<number, number>> = { 7: 0x07c94, 8: 0x085bc };
const QUIET_ZONE = 4;

// GF(256) with the primitive polynomial x^8 + x^4 + x^3 + x^2 + 1.
const EXP = new Uint8Array(512);
const LOG = new Uint8Array(256);
{
  let x = 1;
  for (let i = 0; i < 255; i++) {
    EXP[i] = x;
    LOG[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11d;
  }
  for (let i = 255; i < 512; i++) EXP[i] = EXP[i - 255]!;
}

function gfMul(a: number, b: number): number {
  return a === 0 || b === 0 ? 0 : EXP[LOG[a]! + LOG[b]!]!;
}

/** Coefficients (highest degree first, leading 1 left out) of the product of (x - α^i), i < n. */
function generator(n: number): number[] {
  let poly = [1];
  for (let i = 0; i < n; i++) {
    const next = new Array<number>(poly.length + 1).fill(0);
    for (let j = 0; j < poly.length; j++) {
      next[j] = next[j]! ^ poly[j]!;
      next[j + 1] = next[j + 1]! ^ gfMul(poly[j]!, EXP[i]!);
    }
    poly = next;
  }
  return poly.slice(1);
}

export function reedSolomon(data: readonly number[], n: number): number[] {
  const gen = generator(n);
  const rest = new Array<number>(n).fill(0);
  for (const byte of data) {
    const factor = byte ^ rest.shift()!;
    rest.push(0);
    for (let i = 0; i < n; i++) rest[i] = rest[i]! ^ gfMul(gen[i]!, factor);
  }
  return rest;
}

export function chooseVersion(byteCount: number): number {
  const index = VERSIONS.findIndex((v) => v.data >= byteCount + 2);
  return index < 0 ? VERSIONS.length : index + 1;
}

function dataCodewords(bytes: Uint8Array, spec: VersionSpec): number[] {
  const bits: number[] = [];
  const put = (value: number, length: number) => {
    for (let i = length - 1; i >= 0; i--) bits.push((value >>> i) & 1);
  };
  put(0b0100, 4);
  put(bytes.length, 8);
  for (const byte of bytes) put(byte, 8);
  const capacity = spec.data * 8;
  put(0, Math.min(4, capacity - bits.length));
  put(0, (8 - (bits.length % 8)) % 8);
  const words: number[] = [];
  for (let i = 0; i < bits.length; i += 8) words.push(parseInt(bits.slice(i, i + 8).join(''), 2));
  for (let pad = 0xec; words.length < spec.data; pad ^= 0xec ^ 0x11) words.push(pad);
  return words;
}

/** Data codewords position by position across the blocks, then the correction codewords likewise. */
function interleave(words: number[], spec: VersionSpec): number[] {
  const size = words.length / spec.blocks;
  const blocks = Array.from({ length: spec.blocks }, (_, b) => words.slice(b * size, (b + 1) * size));
  const ec = blocks.map((block) => reedSolomon(block, spec.ecPerBlock));
  const out: number[] = [];
  for (let i = 0; i < size; i++) for (const block of blocks) out.push(block[i]!);
  for (let i = 0; i < spec.ecPerBlock; i++) for (const block of ec) out.push(block[i]!);
  return out;
}

class Matrix {
  readonly dark: boolean[][];
  readonly reserved: boolean[][];
  constructor(readonly size: number) {
    this.dark = Array.from({ length: size }, () => new Array<boolean>(size).fill(false));
    this.reserved = Array.from({ length: size }, () => new Array<boolean>(size).fill(false));
  }
  fixed(row: number, col: number, dark: boolean): void {
    if (row < 0 || col < 0 || row >= this.size || col >= this.size) return;
    this.dark[row]![col] = dark;
    this.reserved[row]![col] = true;
  }
}

function drawFinder(m: Matrix, top: number, left: number): void {
  // The 7 × 7 pattern and its one-module light separator.
  for (let dr = -1; dr <= 7; dr++) {
    for (let dc = -1; dc <= 7; dc++) {
      const ring = Math.max(Math.abs(dr - 3), Math.abs(dc - 3));
      m.fixed(top + dr, left + dc, ring !== 2 && ring !== 4);
    }
  }
}

function drawFunctionPatterns(m: Matrix, version: number, spec: VersionSpec): void {
  const n = m.size;
  drawFinder(m, 0, 0);
  drawFinder(m, 0, n - 7);
  drawFinder(m, n - 7, 0);
  for (let i = 8; i < n - 8; i++) {
    m.fixed(6, i, i % 2 === 0);
    m.fixed(i, 6, i % 2 === 0);
  }
  const centres = spec.alignment;
  const last = centres.length - 1;
  centres.forEach((row, i) =>
    centres.forEach((col, j) => {
      if ((i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0)) return;
      for (let dr = -2; dr <= 2; dr++) {
        for (let dc = -2; dc <= 2; dc++) m.fixed(row + dr, col + dc, Math.max(Math.abs(dr), Math.abs(dc)) !== 1);
      }
    }),
  );
  m.fixed(n - 8, 8, true);
  drawFormat(m);
  const versionBits = VERSION_BITS[version];
  if (versionBits !== undefined) {
    for (let i = 0; i < 18; i++) {
      const bit = ((versionBits >>> i) & 1) === 1;
      m.fixed(Math.floor(i / 3), n - 11 + (i % 3), bit);
      m.fixed(n - 11 + (i % 3), Math.floor(i / 3), bit);
    }
  }
}

function drawFormat(m: Matrix): void {
  const n = m.size;
  const bit = (i: number) => ((FORMAT_BITS >>> i) & 1) === 1;
  for (let i = 0; i <= 5; i++) m.fixed(i, 8, bit(i));
  m.fixed(7, 8, bit(6));
  m.fixed(8, 8, bit(7));
  m.fixed(8, 7, bit(8));
  for (let i = 9; i < 15; i++) m.fixed(8, 14 - i, bit(i));
  for (let i = 0; i < 8; i++) m.fixed(8, n - 1 - i, bit(i));
  for (let i = 8; i < 15; i++) m.fixed(n - 15 + i, 8, bit(i));
}

/** Zig-zag over two-module columns from the right edge, masked with pattern 0 as it goes. */
function placeData(m: Matrix, codewords: readonly number[]): void {
  const n = m.size;
  let index = 0;
  const total = codewords.length * 8;
  for (let right = n - 1; right >= 1; right -= 2) {
    if (right === 6) right = 5;
    const upward = ((right + 1) & 2) === 0;
    for (let v = 0; v < n; v++) {
      const row = upward ? n - 1 - v : v;
      for (let j = 0; j < 2; j++) {
        const col = right - j;
        if (m.reserved[row]![col]) continue;
        let dark = false;
        if (index < total) dark = ((codewords[index >>> 3]! >>> (7 - (index & 7))) & 1) === 1;
        index++;
        m.dark[row]![col] = (row + col) % 2 === 0 ? !dark : dark;
      }
    }
  }
}

/** The module matrix (true = dark) of the text's first 192 UTF-8 bytes. */
export function qrMatrix(text: string): boolean[][] {
  const bytes = new TextEncoder().encode(text).subarray(0, MAX_BYTES);
  const version = chooseVersion(bytes.length);
  const spec = VERSIONS[version - 1]!;
  const m = new Matrix(17 + 4 * version);
  drawFunctionPatterns(m, version, spec);
  placeData(m, interleave(dataCodewords(bytes, spec), spec));
  return m.dark;
}

/** The QR code of a text as an SVG data address, `size` pixels wide and high. */
export function qrCodeSvg(text: unknown, size = 220): string {
  const matrix = qrMatrix(String(text));
  const n = matrix.length + 2 * QUIET_ZONE;
  let d = '';
  matrix.forEach((row, y) =>
    row.forEach((dark, x) => {
      if (dark) d += `M${x + QUIET_ZONE},${y + QUIET_ZONE}h1v1h-1z`;
    }),
  );
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${n} ${n}">` +
    `<rect width="100%" height="100%" fill="#FFFFFF"/><path fill="#111318" d="${d}"/></svg>`;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}
