import { useEffect } from 'preact/hooks';

/** What the shell shows: start-up, first-run assistant, unlock, or the main layout. */
export type Face = 'chargement' | 'assistant' | 'deverrouillage' | 'principal';

/** User-timing marks of first displays: the start-up benchmark reads them. */
export function markOnce(name: string): void {
  try {
    if (performance.getEntriesByName(name).length === 0) performance.mark(name);
  } catch {
    // Timing is informative only.
  }
}

export function useFaceMark(face: Face): void {
  useEffect(() => markOnce(`kuvela-visage-${face}`), [face]);
}
