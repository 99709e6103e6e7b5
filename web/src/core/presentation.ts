import type { FieldSpec } from './catalogueTypes';
import { trimTrailingConnectors } from './formatsLabels';
import { isAmountField } from './formatsNumbers';

/** How one field is labelled and sized in the record form, for one currency. */
export interface FieldPresentation {
  label: string;
  labelComplet: string;
  placeholder: string;
  hint: string;
  tooltip: string;
  largeurEmEstimee: number;
  compatibleDemiColonne: boolean;
}

// Patterns below read "a space" as one or more spaces, é as é or e, à as à or a,
// and an apostrophe as the straight or the typographic one. A leading `\b` sits
// before an ASCII letter, where it is a true word edge; a pattern that ends on a
// letter that may be accented ends with WORD_END instead, since `\b` would see no
// edge after "é".
const CURRENCY_PAREN = /\s*\(\s*(?:FCFA|XAF|XOF|CDF|USD|EUR|F ?CFA)[^)]*\)/gi;

const WORD_END = '(?![\\p{L}\\p{N}_])';

const LABEL_REWRITES: ReadonlyArray<readonly [RegExp, string]> = [
  [/\s*\([^)]{9,}\)/gi, ''],
  [new RegExp(`\\bMoyenne +indicative *\\/ *jour +ouvr[éÉe]${WORD_END}`, 'giu'), 'Moyenne / jour ouvré'],
  [
    /\s*\([^)]*(?:si |modifiable|anti-doublon|aucune faute|facultatif|obligatoire|auto|calcul|exemple|ex\.|non une)[^)]*\)/gi,
    '',
  ],
  [/\bNum[éÉe]ro +d['’]/gi, 'N° '],
  [/\bNum[éÉe]ro +de +la +/gi, 'N° '],
  [/\bNum[éÉe]ro +du +/gi, 'N° '],
  [/\bNum[éÉe]ro +de +/gi, 'N° '],
  [/\bNum[éÉe]ro +/gi, 'N° '],
  [/\bDate +d['’]expiration +(?:de +l['’]|de +la +|du +)?/gi, 'Fin '],
  [/\bDate +de +mise +en +/gi, 'Date '],
  [/\bDate +pr[éÉe]vue +de +/gi, 'Date '],
  [/\bMontant +total +/gi, 'Total '],
  [/\bMontant +restant +[àÀa] +/gi, 'Reste à '],
  [/\bQuantit[éÉe] +totale +/gi, 'Qté '],
  [/\bQuantit[éÉe] +/gi, 'Qté '],
  [/\bNombre +total +de +/gi, 'Nb '],
  [/\bNombre +de +/gi, 'Nb '],
  [/\bR[éÉe]f[éÉe]rence +(?:du +|de +la +|d['’])?/gi, 'Réf. '],
  [/\bactuellement +/gi, ''],
  [new RegExp(`\\b(?:concern|constat|enregistr)[éÉe]e?s?${WORD_END}`, 'giu'), ''],
  [/ {2,}/g, ' '],
];

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function removeCurrencyParens(text: string): string {
  return text.replace(CURRENCY_PAREN, '');
}

function upperFirst(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** Shortens a long label to the part before its first comma or its first " et ". */
function shortenLongLabel(text: string): string {
  let result = text;
  const comma = result.indexOf(',');
  if (result.length > 30 && comma >= 0) {
    const head = trimTrailingConnectors(result.slice(0, comma));
    if (head.length >= 10) result = head;
  }
  const et = / et /i.exec(result);
  if (result.length > 32 && et) {
    const head = trimTrailingConnectors(result.slice(0, et.index));
    if (head.length >= 12) result = head;
  }
  return result;
}

/** The form label without the required mark and without the currency suffix. */
function baseLabel(libelle: string, currency: string): string {
  const cleaned = removeCurrencyParens(libelle.trim());
  let text = cleaned;
  for (const [pattern, replacement] of LABEL_REWRITES) text = text.replace(pattern, replacement);
  text = shortenLongLabel(trimTrailingConnectors(upperFirst(text)));
  if (!text) text = trimTrailingConnectors(cleaned);
  const ownCurrency = new RegExp(`\\s*\\(\\s*${escapeRegExp(currency)}[^)]*\\)`, 'gi');
  return trimTrailingConnectors(removeCurrencyParens(text).replace(ownCurrency, ''));
}

export function fieldLabel(field: FieldSpec, currency: string): string {
  const label = baseLabel(field.libelle, currency);
  return isAmountField(field.cle, field.type) ? `${label} (${currency})` : label;
}

const WIDE_CHARS = new Set(['M', 'W', '@', '#', '%']);
const NARROW_CHARS = new Set([
  'i', 'l', '1', '!', '.', ',', ';', ':', "'", '’', '|', '(', ')', '[', ']', ' ',
]);
const SLIM_CHARS = new Set(['f', 'r', 't', 'j', '-', '/']);
const UPPER_ACCENTED = new Set(['À', 'Â', 'Ä', 'Ç', 'É', 'È', 'Ê', 'Ë', 'Î', 'Ï', 'Ô', 'Ö', 'Ù', 'Û', 'Ü']);

function charWidthEm(ch: string): number {
  if (WIDE_CHARS.has(ch)) return 0.9;
  if ((ch >= 'A' && ch <= 'Z') || UPPER_ACCENTED.has(ch)) return 0.66;
  if (ch === 'm' || ch === 'w') return 0.76;
  if (NARROW_CHARS.has(ch)) return 0.31;
  if (SLIM_CHARS.has(ch)) return 0.41;
  return 0.54;
}

export function estimateLabelWidthEm(text: string): number {
  let sum = 0;
  for (const ch of text) sum += charWidthEm(ch);
  return Math.round(sum * 100) / 100;
}

const NOT_SHORT_KEY_PARTS = [
  'nom_complet', 'conducteur_nom', 'client_nom', 'patient_nom', 'beneficiaire', 'prestataire',
  'fournisseur', 'adresse', 'designation', 'intitule', 'objet', 'motif', 'marque_modele',
  'conditions', 'observations', 'commentaire', 'description', 'historique', 'circonstances',
];
const SHORT_KEY_PREFIXES = [
  'code', 'ref', 'reference', 'numero', 'num', 'matricule', 'immatriculation', 'plaque', 'permis',
  'chassis', 'telephone', 'tel', 'whatsapp', 'heure', 'creneau', 'ville', 'commune', 'quartier',
  'lieu', 'salle', 'lot', 'categorie', 'serie', 'session', 'genre', 'sexe', 'civilite', 'pin',
];
const SHORT_KEY_PARTS = [
  'telephone', 'tel', 'whatsapp', 'immatriculation', 'permis', 'heure', 'code', 'numero', 'matricule',
];

function isShortTextField(field: FieldSpec): boolean {
  const key = field.cle.toLowerCase();
  if (NOT_SHORT_KEY_PARTS.some((part) => key.includes(part))) return false;
  if (field.auto) return true;
  if (SHORT_KEY_PREFIXES.some((prefix) => key.startsWith(prefix))) return true;
  if (SHORT_KEY_PARTS.some((part) => key.includes(part))) return true;
  return field.court === true;
}

const HALF_COLUMN_TYPES = new Set(['date', 'montant', 'entier', 'calcule', 'statut']);

function isHalfColumnCompatible(field: FieldSpec, widthEm: number): boolean {
  if (widthEm > 9.6) return false;
  if (HALF_COLUMN_TYPES.has(field.type)) return true;
  if (field.type === 'select') return (field.options ?? []).every((option) => option.length <= 24);
  if (field.type === 'texte') return isShortTextField(field);
  return false;
}

function placeholderOf(field: FieldSpec, label: string): string {
  if (field.type === 'date') return 'JJ/MM/AAAA';
  if (field.type === 'select' || field.type === 'statut' || field.type === 'calcule') return '';
  if (isAmountField(field.cle, field.type)) return 'Ex. 25 000';
  if (field.type === 'entier') return 'Ex. 1';
  if (field.type === 'textarea') return 'Précisions ou notes (facultatif)';
  return `Saisir ${label.toLowerCase()}`;
}

const NOT_A_HINT = new Set(['FCFA', 'XAF', 'XOF', 'CDF', 'AUTO']);

function parenthesisedHint(libelle: string): string | undefined {
  for (const match of libelle.matchAll(/\(([^)]*)\)/g)) {
    const inner = match[1].trim();
    if (inner && !NOT_A_HINT.has(inner.toUpperCase())) return upperFirst(inner);
  }
  return undefined;
}

function hintOf(field: FieldSpec, label: string): string {
  const fromLabel = parenthesisedHint(field.libelle);
  if (fromLabel) return fromLabel;
  if (isAmountField(field.cle, field.type)) return 'Chiffres uniquement (espaces auto)';
  if (field.type === 'calcule') return 'Calcul automatique en temps réel';
  if (field.type === 'select' || field.type === 'statut') return 'Choisir une option';
  if (field.type === 'textarea') return 'Notes facultatives';
  return `Renseigner : ${label.toLowerCase()}`;
}

export function fieldPresentation(field: FieldSpec, currency: string): FieldPresentation {
  const plainLabel = baseLabel(field.libelle, currency);
  const label = fieldLabel(field, currency);
  const hint = hintOf(field, label);
  const largeurEmEstimee = estimateLabelWidthEm(field.obligatoire ? `${label} *` : label);
  return {
    label,
    labelComplet: field.libelle,
    placeholder: placeholderOf(field, plainLabel),
    hint,
    tooltip: `${field.libelle} — ${hint}`,
    largeurEmEstimee,
    compatibleDemiColonne: field.type !== 'textarea' && isHalfColumnCompatible(field, largeurEmEstimee),
  };
}
