import { describe, expect, it } from 'vitest';
import { csvEscape, csvSplitLine } from './formatsCsv';

describe('csvSplitLine', () => {
  it.each([
    ['CON-1;"Pansement; suture";"Dit ""urgent"""', ';', ['CON-1', 'Pansement; suture', 'Dit "urgent"']],
    ['a;b;', ';', ['a', 'b', '']],
    ['', ';', ['']],
    ['  a  ;  b ', ';', ['a', 'b']],
    ['"ligne\nsuivante";x', ';', ['ligne\nsuivante', 'x']],
    ['a,"b,c";d', ',', ['a', 'b,c;d']],
    ['a,"b,c",d', ',', ['a', 'b,c', 'd']],
    ['"non fermé;x', ';', ['non fermé;x']],
    ['ab"cd"ef;g', ';', ['abcdef', 'g']],
    [' "\t" ;" a "', ';', ['\t', ' a ']],
  ])('%j split by %j', (line, separator, cells) => {
    expect(csvSplitLine(line, separator)).toEqual(cells);
  });

  it('reads back every cell csvEscape wrote', () => {
    const values = ['simple', 'avec ; point-virgule', 'dit "oui"', 3500, '', 'a\r\nb'];
    const line = values.map(csvEscape).join(';');
    expect(csvSplitLine(line, ';')).toEqual(values.map(String));
  });
});

describe('csvEscape', () => {
  it.each([
    [undefined, ''],
    [null, ''],
    [3500, '3500'],
    [false, 'false'],
    ['Espèces', 'Espèces'],
    ['a;b', '"a;b"'],
    ['dit "oui"', '"dit ""oui"""'],
    ['ligne\nsuivante', '"ligne\nsuivante"'],
    ['retour\rchariot', '"retour\rchariot"'],
  ])('%j gives %j', (value, cell) => {
    expect(csvEscape(value)).toBe(cell);
  });
});
