import { describe, expect, it } from 'vitest';
import { fileBytes } from './workerChannel';

describe('fileBytes', () => {
  it.each([0, 5, 8 * 1024 * 1024, 2 * 8 * 1024 * 1024 + 5])('reads a file of %i bytes whole, slices joined in order', async (size) => {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i++) bytes[i] = (i * 31 + (i >> 20)) % 256;
    expect(Buffer.from(await fileBytes(new Blob([bytes]))).equals(Buffer.from(bytes))).toBe(true);
  });
});
