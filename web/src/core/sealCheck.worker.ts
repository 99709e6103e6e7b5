/// <reference lib="webworker" />
import { brokenSealPositions, type SealBatch } from './sealCheck';

self.onmessage = (event: MessageEvent<SealBatch>) => {
  self.postMessage(brokenSealPositions(event.data));
};
