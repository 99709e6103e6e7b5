import { describe, expect, it } from 'vitest';
import { FILE_SLICE, fileBytes } from './workerChannel';

describe('fileBytes', () => {
  it.each([0, 5, FILE_SLICE - 1, FILE_SLICE, 2 * FILE_SLICE + 5])('reads a file of %i bytes whole, slices joined in order', async (size) => {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i++) bytes[i] = (i * 31 + (i >> 20)) % 256;
    expect(Buffer.from(await fileBytes(new Blob([bytes]))).equals(Buffer.from(bytes))).toBe(true);
  });
});
