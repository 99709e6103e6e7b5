import { readKey, removeKey, writeKey } from '../storage';

export type DocumentKind = 'fiche' | 'liste' | 'vierge' | 'contrat';
export type Orientation = 'portrait' | 'landscape';
export type OrientationPrefs = { [kind in DocumentKind | 'derniere']: Orientation };

export const ORIENTATION_KEY = 'kuvela-doc-orientation-v1';

export function recommendedOrientations(): OrientationPrefs {
  return { fiche: 'portrait', liste: 'landscape', vierge: 'landscape', contrat: 'portrait', derniere: 'portrait' };
}

const isOrientation = (value: unknown): value is Orientation => value === 'portrait' || value === 'landscape';

/** The stored default of each document kind, a missing or unreadable one taking the recommended value. */
export function readOrientationPrefs(): OrientationPrefs {
  const prefs = recommendedOrientations();
  try {
    const stored: unknown = JSON.parse(readKey(ORIENTATION_KEY) ?? 'null');
    if (stored && typeof stored === 'object') {
      for (const kind of Object.keys(prefs) as (keyof OrientationPrefs)[]) {
        const value = (stored as { [k: string]: unknown })[kind];
        if (isOrientation(value)) prefs[kind] = value;
      }
    }
  } catch {
    // Unreadable preferences read as the recommended ones.
  }
  return prefs;
}

export function saveOrientation(kind: DocumentKind, orientation: Orientation): OrientationPrefs {
  const prefs = { ...readOrientationPrefs(), [kind]: orientation, derniere: orientation };
  writeKey(ORIENTATION_KEY, JSON.stringify(prefs));
  return prefs;
}

export function resetOrientationPrefs(): OrientationPrefs {
  removeKey(ORIENTATION_KEY);
  return recommendedOrientations();
}
