// Per-module presentation of table cells, shared by the on-screen table and the list documents.

import { CSS_PADDING, density } from './layoutRules';
import type { CellAlignment, Density, HAlign } from './types';

export interface TableAlignmentPrefs {
  densiteGlobale: Density;
  colonnes: { [cle: string]: CellAlignment };
  cellules: { [ligneCle: string]: CellAlignment };
}

export const TABLE_ALIGN_KEY = 'kuvela-table-align-v1';
export const HEADER_ROW = '__header__';

const NUMERIC_CALCULATED = [
  'total', 'reste', 'valeur', 'montant', 'cout', 'recette', 'solde', 'net', 'brut', 'prix', 'part', 'ecart',
  'arriere', 'avance', 'moyenne', 'note', 'taux', 'qte', 'quantite', 'nb', 'nombre',
];
const NUMERIC_OTHER = [
  'montant', 'prix', 'total', 'reste', 'solde', 'tarif', 'cout', 'recette', 'salaire', 'frais', 'ecolage',
  'acompte', 'versement', 'qte', 'quantite', 'moyenne',
];
const CENTRED_PREFIXES = ['code', 'ref', 'reference', 'numero', 'num', 'matricule', 'immatriculation', 'prefixe', 'identifiant'];

export function defaultColumnAlignment(key: string, type: string): HAlign {
  const k = String(key ?? '').toLowerCase();
  const t = String(type ?? '').toLowerCase();
  if (t === 'montant' || t === 'decimal' || t === 'entier') return 'right';
  if (t === 'calcule' ? NUMERIC_CALCULATED.some((f) => k.includes(f)) : NUMERIC_OTHER.some((f) => k.includes(f))) return 'right';
  const trimmed = k.trim();
  if (
    t === 'date' ||
    t === 'statut' ||
    CENTRED_PREFIXES.some((p) => trimmed.startsWith(p)) ||
    trimmed === 'id' ||
    /^id\b|^id_/.test(trimmed) ||
    ['date', 'statut', 'etat'].some((f) => k.includes(f))
  ) {
    return 'center';
  }
  return 'left';
}

export function defaultTableAlignment(): TableAlignmentPrefs {
  return { densiteGlobale: 'normal', colonnes: {}, cellules: {} };
}

function normalOverride(value: unknown): CellAlignment | undefined {
  if (!value || typeof value !== 'object') return undefined;
  const v = value as { [k: string]: unknown };
  const out: CellAlignment = {};
  if (v.h === 'left' || v.h === 'center' || v.h === 'right') out.h = v.h;
  if (v.v === 'top' || v.v === 'middle' || v.v === 'bottom') out.v = v.v;
  if (v.pad === 'compact' || v.pad === 'normal' || v.pad === 'confort') out.pad = v.pad;
  return Object.keys(out).length ? out : undefined;
}

function normalOverrides(value: unknown): { [k: string]: CellAlignment } {
  const out: { [k: string]: CellAlignment } = {};
  if (!value || typeof value !== 'object' || Array.isArray(value)) return out;
  for (const [key, raw] of Object.entries(value)) {
    const override = normalOverride(raw);
    if (override) out[key] = override;
  }
  return out;
}

export function normalizeTableAlignment(value: unknown): TableAlignmentPrefs {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return defaultTableAlignment();
  const v = value as { [k: string]: unknown };
  const named = v.densiteGlobale === 'compact' || v.densiteGlobale === 'confort' ? v.densiteGlobale : 'normal';
  return { densiteGlobale: named, colonnes: normalOverrides(v.colonnes), cellules: normalOverrides(v.cellules) };
}

function readAll(): { [moduleId: string]: unknown } {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(TABLE_ALIGN_KEY) ?? '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as { [k: string]: unknown }) : {};
  } catch {
    return {};
  }
}

export function readTableAlignment(moduleId: string): TableAlignmentPrefs {
  return normalizeTableAlignment(readAll()[moduleId]);
}

export function saveTableAlignment(moduleId: string, prefs: TableAlignmentPrefs): TableAlignmentPrefs {
  const normal = normalizeTableAlignment(prefs);
  const all = readAll();
  all[moduleId] = normal;
  try {
    localStorage.setItem(TABLE_ALIGN_KEY, JSON.stringify(all));
  } catch {
    // The change holds until the page reloads.
  }
  return normal;
}

export function cellKey(rowId: string, key: string): string {
  return `${rowId}::${key}`;
}

/** A column's alignment before any cell override: the column override, else the defaults. */
export function columnAlignment(prefs: TableAlignmentPrefs, key: string, type: string): Required<CellAlignment> {
  const column = prefs.colonnes[key];
  return {
    h: column?.h ?? defaultColumnAlignment(key, type),
    v: column?.v ?? 'middle',
    pad: density(column?.pad ?? prefs.densiteGlobale),
  };
}

/**
 * A cell's alignment over its column's. A cell without an override of its own
 * answers the column's object itself, so a long list shares one per column.
 */
export function cellAlignment(prefs: TableAlignmentPrefs, rowId: string, key: string, column: Required<CellAlignment>): Required<CellAlignment> {
  const cell = prefs.cellules[cellKey(rowId, key)];
  if (!cell) return column;
  return { h: cell.h ?? column.h, v: cell.v ?? column.v, pad: density(cell.pad ?? column.pad) };
}

export function resolveCellAlignment(prefs: TableAlignmentPrefs, rowId: string, key: string, type: string): Required<CellAlignment> {
  return cellAlignment(prefs, rowId, key, columnAlignment(prefs, key, type));
}

/** The figure shown on the "Alignement" button. */
export function overrideCount(prefs: TableAlignmentPrefs): number {
  return Object.keys(prefs.cellules).length + Object.keys(prefs.colonnes).length + (prefs.densiteGlobale === 'normal' ? 0 : 1);
}

/** Inline style of an on-screen cell with this alignment. */
export function cssCellStyle(alignment: Required<CellAlignment>): { textAlign: HAlign; verticalAlign: string; padding: string } {
  return { textAlign: alignment.h, verticalAlign: alignment.v, padding: CSS_PADDING[alignment.pad] };
}
