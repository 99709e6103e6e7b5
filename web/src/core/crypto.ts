import { bytesToHex, deriveSecretHashSync, hexToBytes } from './secretHash';
import type { SecretHashRequest } from './secretHash.worker';

export { bytesToHex, hexToBytes };
export { sha256Hex } from './sha256';

/** Iterations of every PIN, password and backup key derivation. */
export const SECRET_HASH_ITERATIONS = 600000;

/** Inactivity after which the main device locks itself. */
export const IDLE_LOCK_MS = 15 * 60 * 1000;

const encoder = new TextEncoder();

/** `n` bytes from the cryptographic random source as 2n hexadecimal characters. */
export function randomHex(n = 16): string {
  return bytesToHex(crypto.getRandomValues(new Uint8Array(n)));
}

/**
 * A version 4 UUID built from `getRandomValues`, which plain-http pages have
 * even though they lack `crypto.randomUUID`.
 */
export function randomUuid(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = bytesToHex(bytes);
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/**
 * PBKDF2-HMAC-SHA-256 of a PIN or password with a hexadecimal salt, 32 bytes
 * as 64 hexadecimal characters. WebCrypto when the page has it; otherwise
 * (collaborator pages served over plain http) the computation runs in a
 * worker so the interface keeps answering during the second or so it takes.
 */
export async function deriveSecretHash(
  secret: string,
  saltHex: string,
  iterations = SECRET_HASH_ITERATIONS,
): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (subtle) {
    const key = await subtle.importKey('raw', encoder.encode(secret), 'PBKDF2', false, [
      'deriveBits',
    ]);
    const bits = await subtle.deriveBits(
      { name: 'PBKDF2', hash: 'SHA-256', salt: hexToBytes(saltHex), iterations },
      key,
      256,
    );
    return bytesToHex(new Uint8Array(bits));
  }
  if (typeof Worker === 'undefined') return deriveSecretHashSync(secret, saltHex, iterations);
  return deriveInWorker({ secret, saltHex, iterations });
}

// One worker per derivation: the PIN and the password of an account are
// derived at the same time, each on its own core. A page that cannot start
// workers still gets its answer, only without the worker.
function deriveInWorker(request: SecretHashRequest): Promise<string> {
  const inline = () => deriveSecretHashSync(request.secret, request.saltHex, request.iterations);
  let worker: Worker;
  try {
    worker = new Worker(new URL('./secretHash.worker.ts', import.meta.url), { type: 'module' });
  } catch {
    return Promise.resolve(inline());
  }
  return new Promise((resolve) => {
    worker.onmessage = (event: MessageEvent<string>) => {
      worker.terminate();
      resolve(event.data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      resolve(inline());
    };
    worker.postMessage(request);
  });
}

/**
 * True when at least 15 minutes have passed since `sinceMs`; an empty or zero
 * instant means the page was never left, so it never counts as idle.
 */
export function isIdleExpired(sinceMs: number | null | undefined, nowMs = Date.now()): boolean {
  if (!sinceMs) return false;
  return nowMs - sinceMs >= IDLE_LOCK_MS;
}
