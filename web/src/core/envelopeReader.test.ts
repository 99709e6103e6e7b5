import { describe, expect, it } from 'vitest';
import { readEnvelope } from './envelopeReader';

const utf8 = (text: string) => new TextEncoder().encode(text);

/** The value with byte arrays as plain lists, to compare with what JSON.parse gives. */
function asJson(value: unknown): unknown {
  if (value instanceof Uint8Array) return [...value];
  if (typeof value === 'object' && value !== null && !Array.isArray(value)) {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, asJson(v)]));
  }
  return value;
}

const indented = JSON.stringify({ version: 1, iterations: 600000, sel: [0, 9, 10, 255], iv: [], donnees: [7, 100, 0, 42] }, null, 2);

describe('reading a backup file', () => {
  it('gives the lists of bytes of the standard indented file as byte arrays', () => {
    const read = readEnvelope(utf8(indented)) as { [k: string]: unknown };
    expect(read.donnees).toEqual(Uint8Array.from([7, 100, 0, 42]));
    expect(read.sel).toBeInstanceOf(Uint8Array);
    expect(asJson(read)).toEqual(JSON.parse(indented));
  });

  it.each([
    ['compact', '{"sel":[1,2],"donnees":[3]}'],
    ['numbers that are not plain bytes', '{"a":[1,256],"b":[1.0,2],"c":[-0],"d":[1e2],"e":[]}'],
    ['nested values and strings holding brackets', '{"s":"x]\\"},[","o":{"l":[1,[2]],"t":"}"},"n":null,"b":true,"k":-1.5e3}'],
    ['a member named __proto__', '{"__proto__":{"x":1},"y":[2]}'],
    ['a repeated member: the last one counts', '{"a":[1],"a":"deux"}'],
    ['accents and escapes', '{"nom":"Aïcha N’Goma \\u00e9\\n","l":[ 1 ,\t2\r\n]}'],
    ['a list', '[1,2,3]'],
    ['a number', ' 42 '],
    ['an empty object', ' { } '],
    ['a byte order mark', '\ufeff{"a":[1]}'],
  ])('reads %s as JSON.parse does', (_, text) => {
    expect(asJson(readEnvelope(utf8(text)))).toEqual(JSON.parse(text.replace(/^\ufeff/, '')));
  });

  it.each([
    ['truncated', indented.slice(0, indented.length / 2)],
    ['truncated inside the data', indented.slice(0, indented.indexOf('100') + 2)],
    ['a leading zero', '{"a":[01]}'],
    ['text after the object', '{"a":[1]} x'],
    ['a missing comma', '{"a":[1 2]}'],
    ['a member without value', '{"a":}'],
    ['a trailing comma', '{"a":[1,]}'],
    ['empty', ''],
  ])('refuses %s as JSON.parse does', (_, text) => {
    expect(() => JSON.parse(text)).toThrow();
    expect(() => readEnvelope(utf8(text))).toThrow();
  });
});
