import { describe, expect, it } from 'vitest';
import { replacementPlan, sameJsonValue } from './replacement';

describe('sameJsonValue', () => {
  const cases: Array<[string, unknown, unknown, boolean]> = [
    ['equal texts, numbers, booleans, null', ['a', 1, true, null], ['a', 1, true, null], true],
    ['nested objects, members in the same order', { a: { b: [1, { c: 'x' }] } }, { a: { b: [1, { c: 'x' }] } }, true],
    ['the same members in another order', { a: 1, b: 2 }, { b: 2, a: 1 }, false],
    ['a member only one side has', { a: 1 }, { a: 1, b: 2 }, false],
    ['a member holding undefined against a missing one', { a: 1, b: undefined }, { a: 1 }, false],
    ['undefined against undefined', undefined, undefined, false],
    ['a date against its ISO text', new Date(0), '1970-01-01T00:00:00.000Z', false],
    ['minus zero against zero', -0, 0, false],
    ['a number against its text', 5, '5', false],
    ['a list against an object with the same members', ['x'], { 0: 'x' }, false],
    ['lists of another length', [1, 2], [1], false],
    ['a list with a hole', [1, , 3], [1, null, 3], false], // eslint-disable-line no-sparse-arrays
  ];
  it.each(cases)('%s', (_name, a, b, same) => {
    expect(sameJsonValue(a, b)).toBe(same);
  });
});

describe('replacementPlan', () => {
  const r = (id: string, v = 1) => ({ id, v });
  const cases: Array<[string, ReturnType<typeof r>[], ReturnType<typeof r>[], ReturnType<typeof replacementPlan>]> = [
    ['an empty table takes every row, without a clear', [], [r('a'), r('b')], { clear: false, deletes: [], puts: [r('a'), r('b')] }],
    ['the same records: nothing is written', [r('a'), r('b')], [r('a'), r('b')], { clear: false, deletes: [], puts: [] }],
    [
      'changed and new rows are stored, records the rows lack are deleted',
      [r('a'), r('b'), r('c'), r('x')],
      [r('a'), r('b', 2), r('c'), r('d')],
      { clear: false, deletes: ['x'], puts: [r('b', 2), r('d')] },
    ],
    [
      'mostly other records: the table is emptied and every row stored',
      [r('x'), r('y'), r('a')],
      [r('a'), r('b')],
      { clear: true, deletes: [], puts: [r('a'), r('b')] },
    ],
    ['an id given twice: its last row counts', [r('a', 2)], [r('a', 2), r('a', 3)], { clear: false, deletes: [], puts: [r('a', 3)] }],
    ['the last row of an id equal to the stored one: nothing is written', [r('a', 3)], [r('a', 2), r('a', 3)], { clear: false, deletes: [], puts: [] }],
  ];
  it.each(cases)('%s', (_name, stored, rows, plan) => {
    expect(replacementPlan(stored, rows)).toEqual(plan);
  });
});
