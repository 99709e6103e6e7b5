import { fieldPresentation, type FieldSpec } from '../core';

export type WidthProfile = 'pleine_largeur' | 'etendu' | 'genereux' | 'modere' | 'compact';

/** Where one field sits in the wide form. */
export interface FieldLayoutSlot {
  cle: string;
  profil: WidthProfile;
  poidsBase: number;
  pourcentage: number;
  ligneIndex: number;
}

export type PhoneColumn = 'half' | 'full';

const PROFILE_WEIGHT: Record<WidthProfile, number> = {
  pleine_largeur: 100,
  etendu: 40,
  genereux: 30,
  modere: 20,
  compact: 10,
};

const FULL_WIDTH_KEY =
  /observations?|commentaires?|remarques?|notes?_?long|descriptions?_?long|protocole|programme_?detail|consignes|bibliographie/i;

const COMPACT_KEY = new RegExp(
  '^(?:age|coefficient|coef|credits?(?:_ects|_valides)?|seuil|seuil_alerte|seuil_mini|nb_[a-z0-9_]+|' +
    'nombre_[a-z0-9_]+|quantite|quantite_stock|qte|effectif|effectif_presents|nouveaux_visiteurs|' +
    'taille_foyer|duree|duree_jours|duree_minutes|heures|heures_prevues|temps_compose|note|' +
    'note_obtenue|note_visee|taux|pourcent|pourcentage|rang|etage|places|chambres|pax|score|' +
    'code_postal|cp)$',
  'i',
);

const NOT_COMPACT_NUMBER_PARTS = [
  'kilometr', 'compteur', 'annee', 'surface', 'superficie', 'montant', 'prix', 'cout', 'valeur',
  'budget', 'solde', 'reste', 'verse', 'attendu', 'salaire', 'loyer', 'taxe',
];

const PLACE_WORDS = [
  'adresse', 'rue', 'avenue', 'boulevard', 'voie', 'lieu', 'emplacement', 'etablissement',
  'universite', 'centre', 'organisme', 'prestataire', 'fournisseur', 'grossiste', 'bailleur',
  'compagnie', 'hotel', 'destination', 'consulat', 'departement', 'ministere',
  'classe_therapeutique', 'categorie', 'rubrique', 'poste', 'volet', 'bloc', 'service', 'guichet',
  'chapitre', 'procedure', 'itineraire', 'trajet', 'bien', 'logement', 'immeuble', 'fonction',
  'signataire_fonction', 'mutuelle', 'entite',
];

const PERSON_WORDS = [
  'nom_complet', 'nom_prenom', 'client_nom', 'patient_nom', 'conducteur_nom', 'nom_patient',
  'nom_client', 'nom_fidele', 'nom_organisme', 'nom_structure', 'signataire_nom', 'chauffeur',
  'beneficiaire', 'employe', 'salarie', 'fidele', 'responsable', 'prescripteur', 'enseignant',
  'designation', 'intitule', 'libelle', 'motif', 'sujet', 'theme', 'objet', 'formation', 'matiere',
  'medicament', 'article', 'prestation', 'evenement', 'email', 'courriel',
];

const MODERATE_KEY_PARTS = [
  'ville', 'commune', 'localite', 'quartier', 'cellule', 'pays', 'zone', 'telephone', 'tel',
  'whatsapp', 'date', 'statut', 'etat', 'mode_', 'sens', 'type_', 'session', 'serie', 'niveau',
  'salle', 'amphi', 'rayon', 'creneau', 'plaque', 'immatriculation', 'lot', 'code', 'ref',
  'reference', 'numero', 'num', 'matricule', 'civilite', 'sexe', 'genre', 'pin', 'identifiant',
  'kilometr', 'surface', 'superficie',
];

const MODERATE_LABEL_WORD = /\b(?:ville|commune|localit[éÉe]|t[éÉe]l[éÉe]phone)\b/i;

function containsAny(text: string, parts: readonly string[]): boolean {
  return parts.some((part) => text.includes(part));
}

export function widthProfile(field: FieldSpec): WidthProfile {
  const key = field.cle.toLowerCase();
  const label = field.libelle;
  if (field.type === 'textarea' || FULL_WIDTH_KEY.test(key)) return 'pleine_largeur';
  if (COMPACT_KEY.test(key) || /\bage\b/i.test(label)) return 'compact';
  if (field.type === 'entier' && !containsAny(key, NOT_COMPACT_NUMBER_PARTS)) return 'compact';
  if (['date', 'montant', 'calcule', 'statut'].includes(field.type)) return 'modere';
  if (/^(?:code|ref|reference|numero|num|matricule)(?:_|$)/.test(key)) return 'modere';
  if (field.type === 'select') {
    const longOption = (field.options ?? []).some((option) => option.length > 24);
    return longOption || containsAny(key, PLACE_WORDS) ? 'genereux' : 'modere';
  }
  if (containsAny(key, PERSON_WORDS) || /\bnom +complet\b/i.test(label)) return 'etendu';
  if (containsAny(key, PLACE_WORDS) || /\badresse\b/i.test(label)) return 'genereux';
  if (containsAny(key, MODERATE_KEY_PARTS) || MODERATE_LABEL_WORD.test(label)) return 'modere';
  if (field.court) return 'modere';
  return 'genereux';
}

interface Weighted {
  field: FieldSpec;
  weight: number;
}

function fillRows(items: readonly Weighted[]): Weighted[][] {
  const rows: Weighted[][] = [];
  let current: Weighted[] = [];
  const close = () => {
    if (current.length) rows.push(current);
    current = [];
  };
  for (const item of items) {
    if (item.weight >= 100) {
      close();
      rows.push([item]);
      continue;
    }
    const used = current.reduce((sum, other) => sum + other.weight, 0);
    if (current.length >= 4 || used + item.weight > 100) close();
    current.push(item);
  }
  close();
  return rows;
}

/** A lone short field is pulled up into the row above, or takes that row's last field along. */
function mergeLoneFields(rows: Weighted[][]): Weighted[][] {
  const result = rows.map((row) => [...row]);
  let i = 1;
  while (i < result.length) {
    const row = result[i];
    const previous = result[i - 1];
    if (row.length === 1 && row[0].weight <= 30 && previous[0].weight < 100) {
      if (previous.length < 4 && previous.reduce((s, x) => s + x.weight, 0) + row[0].weight <= 115) {
        previous.push(row[0]);
        result.splice(i, 1);
        continue;
      }
      if (previous.length >= 2) row.unshift(previous.pop()!);
    }
    i += 1;
  }
  return result;
}

/** Whole percentages of one row, at least 10 each, summing to 100 where the minimum allows. */
export function rowPercentages(weights: readonly number[]): number[] {
  if (weights.length === 1) return [100];
  const total = weights.reduce((s, w) => s + w, 0);
  if (total === 100) return [...weights];
  const shares = weights.map((w) => (w * 100) / total);
  const result = shares.map((share) => Math.max(10, Math.floor(share)));
  let sum = result.reduce((s, p) => s + p, 0);
  if (sum < 100) {
    const order = weights
      .map((w, i) => ({ i, w, frac: shares[i] - Math.floor(shares[i]) }))
      .sort((a, b) => b.frac - a.frac || b.w - a.w || a.i - b.i);
    for (let k = 0; sum < 100; k = (k + 1) % order.length, sum += 1) result[order[k].i] += 1;
  }
  for (let pass = 0; pass < 4 && sum > 100; pass += 1) {
    const order = result.map((p, i) => ({ i, p })).sort((a, b) => b.p - a.p || a.i - b.i);
    for (const { i } of order) {
      if (sum <= 100) break;
      if (result[i] > 10) {
        result[i] -= 1;
        sum -= 1;
      }
    }
  }
  return result;
}

export function wideLayout(fields: readonly FieldSpec[]): FieldLayoutSlot[] {
  const items = fields.map((field) => ({ field, weight: PROFILE_WEIGHT[widthProfile(field)] }));
  const rows = mergeLoneFields(fillRows(items));
  return rows.flatMap((row, ligneIndex) => {
    const percents = rowPercentages(row.map((item) => item.weight));
    return row.map((item, k) => ({
      cle: item.field.cle,
      profil: widthProfile(item.field),
      poidsBase: item.weight,
      pourcentage: percents[k],
      ligneIndex,
    }));
  });
}

/** Half or full width of every field on phones, pairing compatible neighbours. */
export function phoneColumns(
  fields: readonly FieldSpec[],
  currency: string,
): Record<string, PhoneColumn> {
  const columns: Record<string, PhoneColumn> = {};
  let waiting: string | undefined;
  for (const field of fields) {
    if (fieldPresentation(field, currency).compatibleDemiColonne) {
      if (waiting === undefined) {
        waiting = field.cle;
      } else {
        columns[waiting] = 'half';
        columns[field.cle] = 'half';
        waiting = undefined;
      }
    } else {
      if (waiting !== undefined) columns[waiting] = 'full';
      waiting = undefined;
      columns[field.cle] = 'full';
    }
  }
  if (waiting !== undefined) columns[waiting] = 'full';
  return columns;
}

export type FormWidthMode = 'rows' | 'stacked' | 'phone';

/** Wide windows use row percentages, phones half/full columns, the middle band full width. */
export function formWidthMode(windowWidth: number): FormWidthMode {
  if (windowWidth >= 768) return 'rows';
  if (windowWidth < 640) return 'phone';
  return 'stacked';
}

/** Record sheet items: long texts and notes take a line; short ones pair up, a lone one widens. */
export function sheetSpans(items: ReadonlyArray<{ type: string; text: string }>): PhoneColumn[] {
  const wants = items.map((item) => item.type === 'textarea' || item.text.length > 26);
  const spans: PhoneColumn[] = [];
  for (let i = 0; i < items.length; i += 1) {
    if (!wants[i] && i + 1 < items.length && !wants[i + 1]) {
      spans.push('half', 'half');
      i += 1;
    } else {
      spans.push('full');
    }
  }
  return spans;
}
