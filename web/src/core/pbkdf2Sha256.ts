/**
 * PBKDF2-HMAC-SHA-256 for pages without WebCrypto (a collaborator's phone on plain http).
 * Hundreds of thousands of iterations run here, so each one is two block compressions on
 * 32-bit words and nothing else: the key's inner and outer HMAC states are computed once,
 * and the one-block messages of every iteration are laid out once with their padding.
 */

const K = Int32Array.from([
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98,
  0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
  0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8,
  0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
  0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
  0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
  0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
  0xc67178f2,
]);

const INITIAL_STATE = Int32Array.from([
  0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
]);

const BLOCK_BYTES = 64;

/** Compresses the 16 words of `block` into `state`, using `w` (64 words) as scratch. */
function compress(state: Int32Array, block: Int32Array, w: Int32Array): void {
  for (let t = 0; t < 16; t++) w[t] = block[t]!;
  for (let t = 16; t < 64; t++) {
    const x = w[t - 15]!;
    const y = w[t - 2]!;
    const s0 = ((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3);
    const s1 = ((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10);
    w[t] = (w[t - 16]! + s0 + w[t - 7]! + s1) | 0;
  }
  let a = state[0]!;
  let b = state[1]!;
  let c = state[2]!;
  let d = state[3]!;
  let e = state[4]!;
  let f = state[5]!;
  let g = state[6]!;
  let h = state[7]!;
  for (let t = 0; t < 64; t++) {
    const S1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
    const t1 = (h + S1 + ((e & f) ^ (~e & g)) + K[t]! + w[t]!) | 0;
    const S0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
    const t2 = (S0 + ((a & b) ^ (a & c) ^ (b & c))) | 0;
    h = g;
    g = f;
    f = e;
    e = (d + t1) | 0;
    d = c;
    c = b;
    b = a;
    a = (t1 + t2) | 0;
  }
  state[0] = (state[0]! + a) | 0;
  state[1] = (state[1]! + b) | 0;
  state[2] = (state[2]! + c) | 0;
  state[3] = (state[3]! + d) | 0;
  state[4] = (state[4]! + e) | 0;
  state[5] = (state[5]! + f) | 0;
  state[6] = (state[6]! + g) | 0;
  state[7] = (state[7]! + h) | 0;
}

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
