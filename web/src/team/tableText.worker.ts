/// <reference lib="webworker" />
import { moduleTablePieces } from './tableText';

self.onmessage = async (event: MessageEvent<{ id: number; table: string }>) => {
  const { id, table } = event.data;
  try {
    for (const piece of await moduleTablePieces(table)) self.postMessage({ id, piece });
    self.postMessage({ id, done: true });
  } catch (error) {
    self.postMessage({ id, error: error instanceof Error ? error.message : String(error) });
  }
};
