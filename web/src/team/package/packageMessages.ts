type Listener = (message: string) => void;

const listeners = new Set<Listener>();

/**
 * Package results are shown on the team screen, but conflicts are resolved in the
 * shell's dialog, which may close that screen's panel and open it again meanwhile.
 */
export function announcePackageMessage(message: string): void {
  for (const listener of listeners) listener(message);
}

export function onPackageMessage(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
