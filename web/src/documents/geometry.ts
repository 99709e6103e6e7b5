import type { DocumentKind, Orientation } from './types';

export interface PageGeometry {
  largeurPt: number;
  hauteurPt: number;
  largeurUtilePt: number;
  margePt: number;
  margeCssMm: number;
  maxColonnes: number;
  maxChampsVierge: number;
  taillePolicePt: number;
  maxLargeurApercuPx: number;
}

const PORTRAIT: PageGeometry = Object.freeze({
  largeurPt: 595.28,
  hauteurPt: 841.89,
  largeurUtilePt: 539,
  margePt: 28,
  margeCssMm: 12,
  maxColonnes: 6,
  maxChampsVierge: 5,
  taillePolicePt: 9,
  maxLargeurApercuPx: 794,
});

const LANDSCAPE: PageGeometry = Object.freeze({
  largeurPt: 841.89,
  hauteurPt: 595.28,
  largeurUtilePt: 786,
  margePt: 28,
  margeCssMm: 10,
  maxColonnes: 9,
  maxChampsVierge: 8,
  taillePolicePt: 8.5,
  maxLargeurApercuPx: 1080,
});

export function pageGeometry(orientation: unknown): PageGeometry {
  return orientation === 'landscape' ? LANDSCAPE : PORTRAIT;
}

export function normalOrientation(orientation: unknown): Orientation {
  return orientation === 'landscape' ? 'landscape' : 'portrait';
}

export function recommendedOrientation(kind: DocumentKind): Orientation {
  return kind === 'liste' || kind === 'vierge' ? 'landscape' : 'portrait';
}

export function orientationLabel(orientation: unknown): string {
  return orientation === 'landscape' ? 'Paysage (A4 horizontal)' : 'Portrait (A4 vertical)';
}

/** "Portrait" or "Paysage". */
export function orientationName(orientation: unknown): string {
  return orientation === 'landscape' ? 'Paysage' : 'Portrait';
}

/** "A4 Portrait" or "A4 Paysage", as printed in page footers. */
export function formatName(orientation: unknown): string {
  return `A4 ${orientationName(orientation)}`;
}

export interface OrientationPrefs {
  fiche: Orientation;
  liste: Orientation;
  vierge: Orientation;
  contrat: Orientation;
  derniere: Orientation;
}

export const ORIENTATION_KEY = 'kuvela-doc-orientation-v1';
const KINDS: readonly DocumentKind[] = ['fiche', 'liste', 'vierge', 'contrat'];

function defaultPrefs(): OrientationPrefs {
  return {
    fiche: recommendedOrientation('fiche'),
    liste: recommendedOrientation('liste'),
    vierge: recommendedOrientation('vierge'),
    contrat: recommendedOrientation('contrat'),
    derniere: 'portrait',
  };
}

function isOrientation(value: unknown): value is Orientation {
  return value === 'portrait' || value === 'landscape';
}

export function readOrientationPrefs(): OrientationPrefs {
  const prefs = defaultPrefs();
  try {
    const raw = localStorage.getItem(ORIENTATION_KEY);
    if (raw == null) return prefs;
    const stored: unknown = JSON.parse(raw);
    if (!stored || typeof stored !== 'object') return prefs;
    const values = stored as { [key: string]: unknown };
    for (const key of [...KINDS, 'derniere'] as const) {
      const value = values[key];
      if (isOrientation(value)) prefs[key] = value;
    }
  } catch {
    return defaultPrefs();
  }
  return prefs;
}

export function saveOrientation(kind: DocumentKind, orientation: Orientation): OrientationPrefs {
  const prefs = { ...readOrientationPrefs(), [kind]: orientation, derniere: orientation };
  try {
    localStorage.setItem(ORIENTATION_KEY, JSON.stringify(prefs));
  } catch {
    // The choice still holds for this document.
  }
  return prefs;
}

export function resetOrientationPrefs(): OrientationPrefs {
  try {
    localStorage.removeItem(ORIENTATION_KEY);
  } catch {
    // Nothing stored to remove.
  }
  return defaultPrefs();
}
