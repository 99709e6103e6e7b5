// Reading a backup file without building a JavaScript number for each of its
// tens of millions of data bytes: the lists of small integers become byte
// arrays as they are scanned. Anything this reader does not expect is handed
// to JSON.parse on the whole text, so every file reads as JSON.parse reads it.

const SPACE = 0x20;
const TAB = 0x09;
const LF = 0x0a;
const CR = 0x0d;
const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_BRACE = 0x7b;
const CLOSE_BRACE = 0x7d;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;
const ZERO = 0x30;
const NINE = 0x39;

/** Thrown where the fast reading stops; the text is then read by JSON.parse. */
class Unexpected extends Error {}

const decoder = new TextDecoder();

class Scanner {
  at = 0;
  constructor(readonly bytes: Uint8Array) {}

  skipSpace(): void {
    const { bytes } = this;
    let at = this.at;
    for (let c = bytes[at]; c === SPACE || c === LF || c === CR || c === TAB; c = bytes[++at]);
    this.at = at;
  }

  expect(byte: number): void {
    this.skipSpace();
    if (this.bytes[this.at] !== byte) throw new Unexpected();
    this.at++;
  }

  /** The end of the string token that starts at `at`. */
  stringEnd(): number {
    const { bytes } = this;
    for (let at = this.at + 1; at < bytes.length; at++) {
      if (bytes[at] === BACKSLASH) at++;
      else if (bytes[at] === QUOTE) return at + 1;
    }
    throw new Unexpected();
  }

  /** The end of any value that starts at `at`: strings are skipped whole, brackets counted. */
  valueEnd(): number {
    const { bytes } = this;
    let depth = 0;
    let at = this.at;
    while (at < bytes.length) {
      const c = bytes[at]!;
      if (c === QUOTE) {
        this.at = at;
        at = this.stringEnd();
        if (depth === 0) return at;
        continue;
      }
      if (c === OPEN_BRACE || c === OPEN_BRACKET) depth++;
      else if (c === CLOSE_BRACE || c === CLOSE_BRACKET) {
        if (depth === 0) return at;
        if (--depth === 0) return at + 1;
      } else if (depth === 0 && (c === COMMA || c === SPACE || c === LF || c === CR || c === TAB)) return at;
      at++;
    }
    if (depth === 0) return at;
    throw new Unexpected();
  }

  /** A value read by JSON.parse from its own slice of text. */
  parsedValue(): unknown {
    const start = this.at;
    const end = this.valueEnd();
    this.at = end;
    return JSON.parse(decoder.decode(this.bytes.subarray(start, end)));
  }

  /**
   * A list whose every item is an integer 0–255 written plainly, as bytes;
   * null, with `at` unchanged, for any other list.
   */
  byteList(): Uint8Array | null {
    const { bytes } = this;
    const start = this.at;
    let at = start + 1;
    let out = new Uint8Array(1 << 16);
    let n = 0;
    const space = (c: number | undefined) => c === SPACE || c === LF || c === CR || c === TAB;
    while (space(bytes[at])) at++;
    if (bytes[at] === CLOSE_BRACKET) {
      this.at = at + 1;
      return new Uint8Array(0);
    }
    for (;;) {
      while (space(bytes[at])) at++;
      let c = bytes[at];
      if (c === undefined || c < ZERO || c > NINE) return null;
      let value = c - ZERO;
      c = bytes[++at];
      if (value !== 0) {
        while (c !== undefined && c >= ZERO && c <= NINE) {
          value = value * 10 + (c - ZERO);
          if (value > 255) return null;
          c = bytes[++at];
        }
      }
      if (n === out.length) {
        const grown = new Uint8Array(out.length * 2);
        grown.set(out);
        out = grown;
      }
      out[n++] = value;
      while (space(c)) c = bytes[++at];
      if (c === COMMA) {
        at++;
        continue;
      }
      if (c !== CLOSE_BRACKET) return null;
      this.at = at + 1;
      return out.slice(0, n);
    }
  }

  member(target: { [key: string]: unknown }): void {
    this.skipSpace();
    if (this.bytes[this.at] !== QUOTE) throw new Unexpected();
    const keyStart = this.at;
    this.at = this.stringEnd();
    const key = JSON.parse(decoder.decode(this.bytes.subarray(keyStart, this.at))) as string;
    this.expect(COLON);
    this.skipSpace();
    const value = (this.bytes[this.at] === OPEN_BRACKET ? this.byteList() : null) ?? this.parsedValue();
    // A member named "__proto__" must stay a plain member, as JSON.parse makes it.
    Object.defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true });
  }

  object(): { [key: string]: unknown } {
    const result: { [key: string]: unknown } = {};
    this.expect(OPEN_BRACE);
    this.skipSpace();
    if (this.bytes[this.at] === CLOSE_BRACE) {
      this.at++;
    } else {
      for (;;) {
        this.member(result);
        this.skipSpace();
        const c = this.bytes[this.at++];
        if (c === CLOSE_BRACE) break;
        if (c !== COMMA) throw new Unexpected();
      }
    }
    this.skipSpace();
    if (this.at !== this.bytes.length) throw new Unexpected();
    return result;
  }
}

/**
 * The file's JSON value, as JSON.parse gives it from the file's UTF-8 text,
 * except that in a top-level object every list of plain integers 0–255 is a
 * Uint8Array. Throws as JSON.parse does on text that is not JSON.
 */
export function readEnvelope(bytes: Uint8Array): unknown {
  try {
    return new Scanner(bytes).object();
  } catch (error) {
    if (!(error instanceof Unexpected)) throw error;
    return JSON.parse(decoder.decode(bytes));
  }
}
