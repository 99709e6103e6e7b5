import type { OrganisationProfile } from '../app';

export type Orientation = 'portrait' | 'landscape';
export type DocumentKind = 'fiche' | 'liste' | 'vierge' | 'contrat';
export type HAlign = 'left' | 'center' | 'right';
export type VAlign = 'top' | 'middle' | 'bottom';
export type Density = 'compact' | 'normal' | 'confort';

export interface CellAlignment {
  h?: HAlign;
  v?: VAlign;
  pad?: Density;
}

export interface FieldPair {
  libelle: string;
  valeur: string;
  estMontant: boolean;
  pleineLargeur: boolean;
}

export interface DocumentSection {
  titre: string;
  paragraphes: string[];
  points?: string[];
  tableau?: { entetes: string[]; lignes: string[][] };
  encadre?: 'simple' | 'juridique';
}

/** The declarative description of one A4 document. */
export interface DocumentOptions {
  titre: string;
  sousTitre?: string;
  reference?: string;
  dateDocument: string;
  structure: OrganisationProfile;
  orientation?: Orientation;
  pairesFiche?: FieldPair[];
  entetes: string[];
  lignes: string[][];
  ligneTotaux?: string[];
  alignements?: HAlign[];
  alignementsEntetes?: CellAlignment[];
  alignementsCellules?: CellAlignment[][];
  densiteTableau?: Density;
  sections?: DocumentSection[];
  mentionSommeEnLettres?: string;
  signable: boolean;
  /** Body rows left empty to be filled by hand: drawn tall enough to write in. */
  lignesManuscrites?: boolean;
}

/** The answer of a save or print. */
export interface OutputResult {
  ok: boolean;
  chemin?: string;
  message: string;
  definition?: unknown;
}
