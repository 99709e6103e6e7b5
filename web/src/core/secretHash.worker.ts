/// <reference lib="webworker" />
import { deriveSecretHashSync } from './secretHash';

export interface SecretHashRequest {
  secret: string;
  saltHex: string;
  iterations: number;
}

self.onmessage = (event: MessageEvent<SecretHashRequest>) => {
  const { secret, saltHex, iterations } = event.data;
  self.postMessage(deriveSecretHashSync(secret, saltHex, iterations));
};
