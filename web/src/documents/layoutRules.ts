// Rules shared by the PDF description, the print page and the viewer.

import type { CellAlignment, Density, FieldPair, HAlign, Orientation } from './types';

export const COLOURS = Object.freeze({
  accent: '#1D3F91',
  gold: '#E8A808',
  text: '#111318',
  slate: '#334155',
  muted: '#475569',
  grey: '#5A6070',
  faint: '#64748B',
  paleNeutral: '#F8FAFC',
  paleAmount: '#EEF2FF',
  paleLegal: '#FFFBEB',
  totals: '#E4E7EC',
  gridLight: '#CBD5E1',
  gridMid: '#94A3B8',
  gridDark: '#64748B',
});

/** Height of a row written by hand on paper: about 8 mm, in points and in sheet pixels. */
export const HANDWRITTEN_ROW_PT = 22;
export const HANDWRITTEN_ROW_CSS = '7.8mm';

export const AMOUNT_IN_WORDS_LEAD = 'Arrêté le présent document à la somme de :';
export const CITY_PLACEHOLDER = '________';
export const DEFAULT_FUNCTION = 'Le Responsable';

export function density(name: unknown): Density {
  return name === 'compact' || name === 'confort' ? name : 'normal';
}

/** Table paddings of the PDF, horizontal then vertical, in points. */
export function pdfTablePadding(preset: unknown, orientation: Orientation): { h: number; v: number } {
  const d = density(preset);
  const base = d === 'compact' ? { h: 3.5, v: 3 } : d === 'confort' ? { h: 7.5, v: 7.2 } : { h: 5, v: 4.8 };
  return orientation === 'portrait' ? { h: Math.max(3.5, base.h - 0.5), v: base.v } : base;
}

export function pdfTableFontSize(columns: number, orientation: Orientation): number {
  if (orientation === 'landscape') return columns >= 8 ? 8 : 8.5;
  return columns >= 6 ? 8.2 : 9;
}

/** Extra space above and below a cell's text for its vertical placement. */
export function verticalSpace(alignment: CellAlignment | undefined): { above: number; below: number } {
  const pad = density(alignment?.pad);
  const unit = pad === 'confort' ? 4 : pad === 'compact' ? 1.5 : 2.5;
  if (alignment?.v === 'top') return { above: 0, below: 2 * unit };
  if (alignment?.v === 'bottom') return { above: 2 * unit, below: 0 };
  return pad === 'confort' ? { above: unit, below: unit } : { above: 0, below: 0 };
}

export const CSS_PADDING: Readonly<Record<Density, string>> = Object.freeze({
  compact: '6px 9px',
  normal: '10px 12px',
  confort: '14px 16px',
});

export function headerAlign(index: number, heads?: CellAlignment[], columns?: HAlign[]): HAlign {
  return heads?.[index]?.h ?? columns?.[index] ?? 'left';
}

export function bodyAlign(row: number, index: number, cells?: CellAlignment[][], columns?: HAlign[]): HAlign {
  return cells?.[row]?.[index]?.h ?? columns?.[index] ?? 'left';
}

export type PairRow = { full: FieldPair } | { items: (FieldPair | null)[] };

/** Rows of the record-sheet block: full-width pairs alone, the others `perRow` by `perRow`. */
export function pairRows(pairs: readonly FieldPair[], perRow: number): PairRow[] {
  const rows: PairRow[] = [];
  let current: (FieldPair | null)[] = [];
  const close = () => {
    if (current.length === 0) return;
    while (current.length < perRow) current.push(null);
    rows.push({ items: current });
    current = [];
  };
  for (const pair of pairs) {
    if (pair.pleineLargeur) {
      close();
      rows.push({ full: pair });
    } else {
      current.push(pair);
      if (current.length === perRow) close();
    }
  }
  close();
  return rows;
}

export function pairsPerRow(orientation: Orientation): number {
  return orientation === 'landscape' ? 3 : 2;
}

export interface SignatureView {
  ville: string;
  fonction: string;
  signataire: string;
  signature?: string;
  cachet?: string;
}

export function signatureView(profile: {
  villeSignature?: string;
  signataireFonction?: string;
  signataireTitre?: string;
  signataireNom?: string;
  apposerSignature?: boolean;
  apposerCachet?: boolean;
  signatureDataUrl?: string;
  cachetDataUrl?: string;
}): SignatureView {
  const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
  const image = (on: unknown, url: unknown) => (on === true && isApplicationImage(url) ? String(url) : undefined);
  return {
    ville: text(profile.villeSignature) || CITY_PLACEHOLDER,
    fonction: text(profile.signataireFonction) || DEFAULT_FUNCTION,
    signataire: [text(profile.signataireTitre), text(profile.signataireNom)].filter(Boolean).join(' '),
    signature: image(profile.apposerSignature, profile.signatureDataUrl),
    cachet: image(profile.apposerCachet, profile.cachetDataUrl),
  };
}

/** Only images the application itself stored as data URLs of a picture type reach a document. */
export function isApplicationImage(url: unknown): url is string {
  return typeof url === 'string' && /^data:image\/(png|jpe?g);base64,[A-Za-z0-9+/=\s]+$/.test(url);
}

export function logoOf(profile: { afficherLogo?: boolean; logoDataUrl?: string }): string | undefined {
  return profile.afficherLogo === true && isApplicationImage(profile.logoDataUrl) ? profile.logoDataUrl : undefined;
}

export function letterheadRight(profile: { mentionsDroite?: string }, reference: string | undefined, date: string): string[] {
  const lines = String(profile.mentionsDroite ?? '').split('\n');
  if (reference) lines.push(`Réf. : ${reference}`);
  lines.push(`Date : ${date}`);
  return lines.map((l) => l.trim()).filter(Boolean);
}
