import { describe, expect, it } from 'vitest';
import { defaultProfile } from '../app';
import { packDocument, unpackDocument } from './renderMessage';
import type { CellAlignment, DocumentOptions } from './types';

const centre: CellAlignment = { h: 'center', v: 'middle', pad: 'normal' };
const right: CellAlignment = { h: 'right', v: 'middle', pad: 'normal' };

function list(cells: CellAlignment[][] | undefined): DocumentOptions {
  return {
    titre: 'État',
    dateDocument: '14/12/2026',
    structure: defaultProfile(),
    entetes: ['Code', 'Montant'],
    lignes: cells ? cells.map((_, r) => [`C-${r}`, `${r}`]) : [],
    ...(cells ? { alignementsCellules: cells } : {}),
    signable: false,
  };
}

describe('document sent to the render worker', () => {
  const overridden: CellAlignment = { h: 'left', v: 'top', pad: 'compact' };
  it.each<[string, CellAlignment[][]]>([
    ['rows sharing their columns', Array.from({ length: 2000 }, () => [centre, right])],
    ['cell overrides, copies of equal value and a short row', [[centre, right], [overridden, { ...right }], [centre]]],
    ['no rows', []],
  ])('%s: the cells come back with the same alignments', (_case, cells) => {
    const sent = packDocument(list(cells));
    expect(sent).not.toHaveProperty('alignementsCellules');
    const back = unpackDocument(structuredClone(sent));
    cells.forEach((row, r) => [0, 1].forEach((c) => expect(back.alignementsCellules?.[r]?.[c]).toEqual(row[c])));
    expect(back.alignementsCellules).toHaveLength(cells.length);
    expect(back.lignes).toEqual(list(cells).lignes);
  });

  it('2,000 rows travel as one byte per cell over the distinct alignments', () => {
    const sent = packDocument(list(Array.from({ length: 2000 }, (_, r) => [centre, r === 7 ? { h: 'left' } : right]))) as { cellulesCompactes?: { distinct: unknown[]; cells: Uint8Array } };
    expect(sent.cellulesCompactes?.distinct).toHaveLength(3);
    expect(sent.cellulesCompactes?.cells).toHaveLength(4000);
  });

  it('a document without cell alignments, or with more distinct ones than a byte names, goes as it is', () => {
    expect(packDocument(list(undefined))).toEqual(list(undefined));
    const many = list(Array.from({ length: 300 }, (_, r) => [{ h: 'left', v: 'top', pad: `p${r}` as CellAlignment['pad'] }, right]));
    expect(packDocument(many)).toBe(many);
    expect(unpackDocument(many)).toBe(many);
  });
});
