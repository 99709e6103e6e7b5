import { describe, expect, it } from 'vitest';
import { readsOwnerData } from './ownerData';

describe('reading the owner data', () => {
  it.each([
    ['detection', false, true],
    ['detection', true, false],
    ['proprietaire', false, true],
    ['proprietaire', true, true],
    ['collaborateur', false, false],
    ['collaborateur', true, false],
  ] as const)('phase %s, served by the team server %s: %s', (phase, served, expected) => {
    expect(readsOwnerData(phase, served)).toBe(expected);
  });
});
