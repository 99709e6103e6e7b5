/** Values of one record keyed by field key; system fields may be present too. */
export type RecordValues = { readonly [cle: string]: unknown };

export type FieldType =
  | 'texte'
  | 'date'
  | 'entier'
  | 'montant'
  | 'select'
  | 'statut'
  | 'textarea'
  | 'calcule';

export interface FieldSpec {
  readonly cle: string;
  readonly libelle: string;
  readonly type: FieldType;
  readonly obligatoire?: boolean;
  readonly court?: boolean;
  readonly options?: readonly string[];
  /** Initial value of the field in a new record (also fills empty CSV cells). */
  readonly auto?: () => string;
  /** Value of a "calcule" field, computed from the other values of the record. */
  readonly calcule?: (record: RecordValues) => number;
  /**
   * How an amount column adds up in a list's totals: by default a plain sum;
   * `aucun` for a rate that never adds up (a unit price); or the direction of
   * each record's amount (+1 in, −1 out, 0 left out), which gives entries,
   * exits and the balance instead of one sum.
   */
  readonly totalisation?: 'aucun' | ((record: RecordValues) => 1 | -1 | 0);
}

export interface IndicatorSpec {
  readonly libelle: string;
  readonly estMontant: boolean;
  readonly formule: (records: readonly RecordValues[]) => number;
  readonly unite?: string;
}

export interface ModuleDocument {
  readonly id: string;
  readonly nom: string;
  readonly format: 'A4';
  readonly signable: boolean;
}

export type SortDirection = 'asc' | 'desc';

export interface DefaultSort {
  readonly colonne: string;
  readonly sens: SortDirection;
}

export interface ModuleSchema {
  readonly id: string;
  readonly nom: string;
  readonly nomCourt: string;
  readonly icone: string;
  readonly table: string;
  readonly objetCentral: string;
  readonly champs: readonly FieldSpec[];
  readonly colonnes: readonly string[];
  readonly triDefaut: DefaultSort;
  readonly indicateurs: readonly IndicatorSpec[];
  readonly documents: readonly ModuleDocument[];
  readonly parametres: readonly unknown[];
  /** Sample records, business fields only; computed fields are filled when generated. */
  readonly exemples: readonly RecordValues[];
}
