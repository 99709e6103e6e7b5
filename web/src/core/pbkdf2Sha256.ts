/**
 * PBKDF2-HMAC-SHA-256 for pages without WebCrypto (a collaborator's phone on plain http).
 * Hundreds of thousands of iterations run here, so each one is two block compressions on
 * 32-bit words and nothing else: the key's inner and outer HMAC states are computed once,
 * and the one-block messages of every iteration are laid out once with their padding.
 */
import { compress, INITIAL_STATE } from './sha256Block';

const BLOCK_BYTES = 64;

/**
 * Finishes a hash whose state has already taken `before` bytes: the message is padded
 * and compressed into `state`.
 */
function finish(state: Int32Array, message: Uint8Array, before: number, w: Int32Array): void {
  const total = before + message.length;
  const padded = Math.ceil((message.length + 9) / BLOCK_BYTES) * BLOCK_BYTES;
  const bytes = new Uint8Array(padded);
  bytes.set(message);
  bytes[message.length] = 0x80;
  const view = new DataView(bytes.buffer);
  view.setUint32(padded - 8, Math.floor((total * 8) / 2 ** 32));
  view.setUint32(padded - 4, (total * 8) >>> 0);
  const block = new Int32Array(16);
  for (let offset = 0; offset < padded; offset += BLOCK_BYTES) {
    for (let i = 0; i < 16; i++) block[i] = view.getInt32(offset + 4 * i);
    compress(state, block, w);
  }
}

/** The HMAC key's inner and outer states: the hash state after its padded key block. */
function hmacStates(password: Uint8Array, w: Int32Array): [Int32Array, Int32Array] {
  let key = password;
  if (key.length > BLOCK_BYTES) {
    const state = INITIAL_STATE.slice();
    finish(state, key, 0, w);
    key = wordsToBytes(state);
  }
  const states: Int32Array[] = [];
  for (const pad of [0x36, 0x5c]) {
    const block = new Uint8Array(BLOCK_BYTES).fill(pad);
    for (let i = 0; i < key.length; i++) block[i] = key[i]! ^ pad;
    const view = new DataView(block.buffer);
    const words = new Int32Array(16);
    for (let i = 0; i < 16; i++) words[i] = view.getInt32(4 * i);
    const state = INITIAL_STATE.slice();
    compress(state, words, w);
    states.push(state);
  }
  return [states[0]!, states[1]!];
}

function wordsToBytes(words: Int32Array): Uint8Array {
  const bytes = new Uint8Array(words.length * 4);
  const view = new DataView(bytes.buffer);
  for (let i = 0; i < words.length; i++) view.setInt32(4 * i, words[i]!);
  return bytes;
}

/** A one-block message of a 32-byte digest that follows a 64-byte key block, padding laid out. */
function digestBlock(): Int32Array {
  const block = new Int32Array(16);
  block[8] = 0x80000000 | 0;
  block[15] = (BLOCK_BYTES + 32) * 8;
  return block;
}

/** PBKDF2-HMAC-SHA-256 (RFC 8018) of `password` and `salt`, `dkLen` bytes long. */
export function pbkdf2Sha256(password: Uint8Array, salt: Uint8Array, iterations: number, dkLen: number): Uint8Array {
  const w = new Int32Array(64);
  const [inner, outer] = hmacStates(password, w);
  const derived = new Uint8Array(dkLen);
  const state = new Int32Array(8);
  const innerBlock = digestBlock();
  const outerBlock = digestBlock();
  const first = new Uint8Array(salt.length + 4);
  first.set(salt);
  for (let index = 1; (index - 1) * 32 < dkLen; index++) {
    new DataView(first.buffer).setUint32(salt.length, index);
    // U1 = HMAC(password, salt || index)
    state.set(inner);
    finish(state, first, BLOCK_BYTES, w);
    outerBlock.set(state);
    state.set(outer);
    compress(state, outerBlock, w);
    const sum = state.slice();
    // Uj = HMAC(password, Uj-1): the previous digest is the inner block's first 8 words.
    for (let j = 1; j < iterations; j++) {
      innerBlock.set(state);
      state.set(inner);
      compress(state, innerBlock, w);
      outerBlock.set(state);
      state.set(outer);
      compress(state, outerBlock, w);
      for (let i = 0; i < 8; i++) sum[i] = sum[i]! ^ state[i]!;
    }
    derived.set(wordsToBytes(sum).subarray(0, Math.min(32, dkLen - (index - 1) * 32)), (index - 1) * 32);
  }
  return derived;
}
