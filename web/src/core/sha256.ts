/**
 * SHA-256 for the journal's short lines. The check of a whole journal hashes
 * tens of thousands of them in a row; a general-purpose hash object costs more
 * in setting up and copying than in hashing for texts this short, so this one
 * works in place on one reused buffer.
 */
import { HEX_PAIRS } from './secretHash';
import { compress, INITIAL_STATE } from './sha256Block';

const schedule = new Int32Array(64);
const block = new Int32Array(16);
const state = new Int32Array(8);
const encoder = new TextEncoder();
let message = new Uint8Array(1024);

/** Appends the padding and the bit length after `length` bytes; the padded length. */
function pad(length: number): number {
  const padded = Math.ceil((length + 9) / 64) * 64;
  message[length] = 0x80;
  message.fill(0, length + 1, padded - 8);
  const bits = length * 8;
  const high = Math.floor(bits / 0x100000000);
  for (let i = 0; i < 4; i++) {
    message[padded - 8 + i] = high >>> (24 - 8 * i);
    message[padded - 4 + i] = bits >>> (24 - 8 * i);
  }
  return padded;
}

/**
 * SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal characters.
 * Synchronous on purpose: the journal seals entries inside IndexedDB
 * transactions, which close at the first await of anything but the database.
 */
export function sha256Hex(text: string): string {
  // UTF-8 takes at most three bytes per UTF-16 unit; 72 leaves room for the padding.
  if (text.length * 3 + 72 > message.length) message = new Uint8Array(text.length * 3 + 72);
  const padded = pad(encoder.encodeInto(text, message).written);
  state.set(INITIAL_STATE);
  for (let offset = 0; offset < padded; offset += 64) {
    for (let i = 0; i < 16; i++) {
      const j = offset + i * 4;
      block[i] = (message[j]! << 24) | (message[j + 1]! << 16) | (message[j + 2]! << 8) | message[j + 3]!;
    }
    compress(state, block, schedule);
  }
  let hex = '';
  for (let i = 0; i < 8; i++) {
    const word = state[i]!;
    hex += HEX_PAIRS[word >>> 24]! + HEX_PAIRS[(word >>> 16) & 255]!;
    hex += HEX_PAIRS[(word >>> 8) & 255]! + HEX_PAIRS[word & 255]!;
  }
  return hex;
}
