import type { FieldSpec } from './catalogueTypes';

export type StatusColour = 'vert' | 'orange' | 'rouge' | 'gris' | '';

const COLOUR_RULES: readonly (readonly [StatusColour, readonly string[]])[] = [
  // "Impayé", "Non payé" and "Invalide" contain "pay" or "valid": a status that says
  // unpaid or invalid is judged before the settled statuses could turn it green.
  ['rouge', ['impay', 'non pay', 'non-pay', 'invalid', 'non valid', 'non-valid']],
  // "Versement partiel" contains "vers", yet a partial payment is still in progress.
  ['orange', ['partiel']],
  ['vert', ['pay', 'valid', 'term', 'actif', 'service', 'confirm', 'conform', 'vers']],
  [
    'orange',
    ['attent', 'cours', 'bas', 'planif', 'garage', 'répar', 'repar', 'partiel', 'acquis',
      'déclar', 'declar', 'suivi'],
  ],
  ['rouge', ['annul', 'rejet', 'retard', 'suspend', 'impay']],
  ['gris', ['archiv', 'clos', 'clôtur']],
];

/** Badge colour of a status; empty for a neutral badge. */
export function statusColour(status: string): StatusColour {
  const lower = String(status ?? '').toLowerCase();
  for (const [colour, fragments] of COLOUR_RULES) {
    if (fragments.some((f) => lower.includes(f))) return colour;
  }
  return '';
}

/** Patterns are matched on the lower-cased text; [ée] accepts either spelling. */
const SHORT_STATUS_RULES: readonly (readonly [RegExp, string])[] = [
  [/conforme|en r[èe]gle/, 'Conforme'],
  [/acquisition/, 'Acquisition'],
  [/partiel/, 'Partiel'],
  [/r[ée]paration|garage|immobilis|maintenance/, 'Réparation'],
  [/d[ée]clar[ée]|signal[ée]/, 'Déclaré'],
  [/vers[ée]e|contribution vers/, 'Versée'],
  [/vers[ée]|encaiss[ée]|sold[ée]/, 'Versé'],
  [/clos|cl[ôo]tur[ée]|archiv[ée]|r[ée]solu|termin[ée]/, 'Clos'],
  [/en service|actif|active|exploitation/, 'Actif'],
  [/attente|[àa] valider|[àa] pr[ée]voir/, 'En attente'],
  [/en cours|suivi/, 'En cours'],
  [/retard|impay[ée]|arri[ée]r[ée]|[ée]chu/, 'Retard'],
  [/annul[ée]|rejet[ée]|suspendu|r[ée]sili[ée]/, 'Annulé'],
  [/pay[ée]|r[ée]gl[ée]/, 'Payé'],
  [/valid[ée]|confirm[ée]|approuv[ée]/, 'Validé'],
];

const WORD_SEPARATORS = /[\s\-–—/]+/;

function firstWord(text: string): string {
  return text.split(WORD_SEPARATORS).find((w) => w !== '') ?? '';
}

/** Short status text for narrow phone tables. */
export function shortStatusLabel(status: string): string {
  const text = String(status ?? '').trim();
  if (text === '') return '—';
  const lower = text.toLowerCase();
  for (const [pattern, label] of SHORT_STATUS_RULES) {
    if (pattern.test(lower)) return label;
  }
  if (text.length <= 12) return text;
  const word = firstWord(text);
  return word.length >= 4 && word.length <= 12 ? word : text;
}

/** Patterns are anchored at the start of the lower-cased label unless they say otherwise. */
const SHORT_COLUMN_RULES: readonly (readonly [RegExp, string])[] = [
  [/^immatriculation/, 'Véhicule'],
  [/^(num[ée]ro|n°|r[ée]f[ée]rence|r[ée]f\.)/, 'Réf.'],
  [/^cat[ée]gorie/, 'Cat.'],
  [/^conducteur/, 'Conducteur'],
  [/^date/, 'Date'],
  [/^(montant réellement versé|vers[ée])/, 'Versé'],
  [/^(montant attendu|attendu)/, 'Attendu'],
  [/^reste [àa] verser|arri[ée]r/, 'Arriéré'],
  [/^solde/, 'Solde'],
  [/^co[ûu]t/, 'Coût'],
  [/^(montant|total)/, 'Montant'],
  [/^(prix|valeur)/, 'Prix'],
];

/** Column heading short enough for a phone table. */
export function shortColumnLabel(
  field: Pick<FieldSpec, 'cle' | 'libelle' | 'type'> | string,
): string {
  const spec = typeof field === 'string' ? undefined : field;
  const source = spec ? spec.libelle || spec.cle : (field as string);
  const label = String(source ?? '')
    .replace(/\([^)]*\)/g, '')
    .trim();
  const lower = label.toLowerCase();
  if (spec?.type === 'statut' || lower.startsWith('statut')) return 'Statut';
  for (const [pattern, short] of SHORT_COLUMN_RULES) {
    if (pattern.test(lower)) return short;
  }
  if (label.length <= 12) return label;
  const word = firstWord(label);
  return word.length >= 3 && word.length <= 12 ? word : label;
}

const REFERENCE_KEYS = [
  'numero_evenement', 'numero_contrat', 'reference_versement', 'reference_dossier',
  'immatriculation', 'nom_complet', 'designation', 'libelle', 'numero_dossier', 'code_client',
  'code_produit', 'reference_article', 'numero',
];

function filledText(value: unknown): string | undefined {
  if (value == null) return undefined;
  const text = String(value).trim();
  return text === '' ? undefined : text;
}

/** The text that names a record on sheets, confirmations and messages. */
export function recordReference(record: { readonly [cle: string]: unknown }): string {
  for (const key of REFERENCE_KEYS) {
    const text = filledText(record[key]);
    if (text !== undefined) return text;
  }
  for (const key of Object.keys(record)) {
    if (!/^(numero|reference|code)/.test(key)) continue;
    const text = filledText(record[key]);
    if (text !== undefined) return text;
  }
  return String(record.id ?? '');
}

const TRAILING_SEPARATORS = /(?:\s*(?:\/|&|-|,|:|;|\.\.\.|…))+\s*$/;
const TRAILING_CONNECTOR =
  /\s+(?:aux|au|des|de|du|d'|d’|l'|l’|la|les|le|et|ou|en|pour|par|sur|avec)\s*$/i;

/** Drops a dangling separator or connector word left at the end of a shortened label. */
export function trimTrailingConnectors(text: string): string {
  return String(text ?? '')
    .replace(TRAILING_SEPARATORS, '')
    .replace(TRAILING_CONNECTOR, '')
    .replace(/ {2,}/g, ' ')
    .trim();
}
