// What goes into the A4 documents of a business module.

import {
  amountInWords,
  fieldByKey,
  fieldPresentation,
  formatAmount,
  formatFieldValue,
  isAmountField,
  needsAmountInWords,
  readNumber,
  todayFr,
  type FieldSpec,
  type ModuleSchema,
  type RecordValues,
} from '../core';
import type { OrganisationProfile } from '../app';
import { cellAlignment, columnAlignment, HEADER_ROW, readTableAlignment, resolveCellAlignment, type TableAlignmentPrefs } from './alignment';
import { normalOrientation, orientationLabel, pageGeometry, readOrientationPrefs } from './geometry';
import type { DocumentKind, DocumentOptions, FieldPair, Orientation } from './types';

export const WORDS_AMOUNT_KEYS = ['montant_total', 'montant_verse', 'montant_mvt', 'cout_total', 'net_a_payer', 'montant_attendu', 'montant'];
const FULL_WIDTH_VALUE_LENGTH = 48;

export function currencyOf(profile: OrganisationProfile): string {
  return profile.devise === 'CDF' ? 'CDF' : 'FCFA';
}

/** Short labels of a module's fields; a short label that would repeat keeps the field's full label. */
export function shortLabels(module: ModuleSchema, currency: string): Map<string, string> {
  const labels = new Map(module.champs.map((f) => [f.cle, fieldPresentation(f, currency).label]));
  const counts = new Map<string, number>();
  for (const label of labels.values()) counts.set(label, (counts.get(label) ?? 0) + 1);
  for (const field of module.champs) if ((counts.get(labels.get(field.cle)!) ?? 0) > 1) labels.set(field.cle, field.libelle);
  return labels;
}

/** The reference of a record on its documents: the first list column, else the start of its id. */
export function sheetReference(module: ModuleSchema, record: RecordValues): string {
  const first = record[module.colonnes[0] ?? ''];
  const text = first == null ? '' : String(first).trim();
  return text || String(record.id ?? '').slice(0, 8);
}

function positive(record: RecordValues, field: FieldSpec | undefined): boolean {
  if (!field) return false;
  const n = readNumber(record[field.cle]);
  return n !== undefined && n > 0;
}

export function wordsAmountField(module: ModuleSchema, record: RecordValues): FieldSpec | undefined {
  const amountFields = module.champs.filter((f) => isAmountField(f.cle, f.type));
  const preferred = WORDS_AMOUNT_KEYS.map((k) => amountFields.find((f) => f.cle === k)).find((f) => positive(record, f));
  return preferred ?? amountFields.find((f) => positive(record, f));
}

function sheetOptions(module: ModuleSchema, record: RecordValues, titre: string, orientation: Orientation, profile: OrganisationProfile): DocumentOptions {
  const currency = currencyOf(profile);
  const labels = shortLabels(module, currency);
  const pairs: FieldPair[] = module.champs.map((field) => {
    const valeur = formatFieldValue(field, record[field.cle], currency);
    return {
      libelle: labels.get(field.cle) ?? field.libelle,
      valeur,
      estMontant: isAmountField(field.cle, field.type),
      pleineLargeur: field.type === 'textarea' || valeur.length > FULL_WIDTH_VALUE_LENGTH,
    };
  });
  let mention: string | undefined;
  if (needsAmountInWords(`${module.objetCentral} ${titre}`, module.table)) {
    const field = wordsAmountField(module, record);
    if (field) mention = amountInWords(readNumber(record[field.cle]), currency);
  }
  return {
    titre,
    sousTitre: `${module.nom} — Document officiel ${orientationLabel(orientation)}`,
    reference: sheetReference(module, record),
    dateDocument: todayFr(),
    structure: profile,
    orientation,
    pairesFiche: pairs,
    entetes: [],
    lignes: [],
    ...(mention ? { mentionSommeEnLettres: mention } : {}),
    signable: true,
  };
}

/** Columns of a list document: the list columns, then in landscape further one-line fields. */
export function listColumns(module: ModuleSchema, orientation: Orientation): string[] {
  const max = pageGeometry(orientation).maxColonnes;
  const keys = [...module.colonnes];
  if (orientation === 'landscape') {
    for (const field of module.champs) {
      if (keys.length >= max) break;
      if (field.type !== 'textarea' && !keys.includes(field.cle)) keys.push(field.cle);
    }
  }
  return keys.slice(0, max);
}

function listOptions(
  module: ModuleSchema,
  records: readonly RecordValues[],
  titre: string,
  orientation: Orientation,
  profile: OrganisationProfile,
  prefs: TableAlignmentPrefs,
): DocumentOptions {
  const currency = currencyOf(profile);
  const labels = shortLabels(module, currency);
  const keys = listColumns(module, orientation);
  const fields = keys.map((k) => fieldByKey(module, k));
  const typeOf = (i: number) => fields[i]?.type ?? '';
  const heads = keys.map((k, i) => resolveCellAlignment(prefs, HEADER_ROW, k, typeOf(i)));
  const columns = keys.map((k, i) => columnAlignment(prefs, k, typeOf(i)));
  const rows = records.map((record) =>
    keys.map((k, i) => {
      const field = fields[i];
      return field ? formatFieldValue(field, record[k], currency) : String(record[k] ?? '');
    }),
  );
  const amountColumns = fields.map((f) => !!f && isAmountField(f.cle, f.type));
  let totals: string[] | undefined;
  if (records.length > 0 && amountColumns.some(Boolean)) {
    totals = keys.map((k, i) => (amountColumns[i] ? formatAmount(records.reduce((sum, r) => sum + (readNumber(r[k]) ?? 0), 0), currency) : ''));
    totals[0] = `TOTAL (${records.length})`;
  }
  return {
    titre,
    ...(records.length === 1 ? { reference: sheetReference(module, records[0]!) } : {}),
    dateDocument: todayFr(),
    structure: profile,
    orientation,
    entetes: keys.map((k, i) => labels.get(k) ?? fields[i]?.libelle ?? k),
    lignes: rows,
    ...(totals ? { ligneTotaux: totals } : {}),
    alignements: heads.map((a) => a.h),
    alignementsEntetes: heads,
    alignementsCellules: records.map((record) => keys.map((k, i) => cellAlignment(prefs, String(record.id ?? ''), k, columns[i]!))),
    densiteTableau: prefs.densiteGlobale,
    signable: true,
  };
}

export function blankFormOptions(module: ModuleSchema, profile: OrganisationProfile, orientation?: Orientation): DocumentOptions {
  const o = orientation ? normalOrientation(orientation) : readOrientationPrefs().vierge;
  const landscape = o === 'landscape';
  const fields = module.champs.filter((f) => f.type !== 'calcule').slice(0, pageGeometry(o).maxChampsVierge);
  const rows = Array.from({ length: landscape ? 10 : 12 }, (_, k) => [String(k + 1), ...fields.map(() => ''), '[ ]', '']);
  return {
    titre: `Fiche de saisie vierge — ${module.nom}`,
    sousTitre: "Registre papier de terrain à reporter sans doublon dans l'application",
    dateDocument: todayFr(),
    structure: profile,
    orientation: o,
    entetes: ['Repère', ...fields.map((f) => f.libelle), 'Reporté', 'Réf. app'],
    lignes: rows,
    signable: false,
    lignesManuscrites: true,
  };
}

export interface ModuleDocumentRequest {
  module: ModuleSchema;
  records: readonly RecordValues[];
  titre: string;
  orientation: Orientation;
  kind: DocumentKind;
  profile: OrganisationProfile;
  /** The module's table presentation; read from storage when absent. */
  alignment?: TableAlignmentPrefs;
}

// The viewer composes the document it shows, and its save or print asks for
// the same request again on the page's thread: a long list is composed once.
let lastComposed: { key: unknown[]; options: DocumentOptions } | undefined;

/** The same request, with its date: the module, records, profile and presentation compare by identity. */
function requestKey(request: ModuleDocumentRequest, orientation: Orientation): unknown[] | undefined {
  // Presentation read from storage may have changed since.
  if (!request.alignment) return undefined;
  return [request.module, request.records, request.titre, orientation, request.kind, request.profile, request.alignment, todayFr()];
}

export function composeModuleDocument(request: ModuleDocumentRequest): DocumentOptions {
  const orientation = normalOrientation(request.orientation);
  const key = requestKey(request, orientation);
  if (key && lastComposed && key.every((part, i) => part === lastComposed!.key[i])) return lastComposed.options;
  const options = composeAnew(request, orientation);
  lastComposed = key ? { key, options } : undefined;
  return options;
}

function composeAnew(request: ModuleDocumentRequest, orientation: Orientation): DocumentOptions {
  const { module, records, titre, kind, profile } = request;
  if (kind === 'vierge') return blankFormOptions(module, profile, orientation);
  if (kind === 'fiche' && records.length === 1) return sheetOptions(module, records[0]!, titre, orientation, profile);
  return listOptions(module, records, titre, orientation, profile, request.alignment ?? readTableAlignment(module.id));
}
