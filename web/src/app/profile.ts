export interface OrganisationProfile {
  nomOrganisme: string;
  niveaux: string[];
  paysCode: string;
  devise: string;
  mentionsDroite: string;
  villeSignature: string;
  signataireTitre: string;
  signataireNom: string;
  signataireFonction: string;
  afficherLogo: boolean;
  apposerSignature: boolean;
  apposerCachet: boolean;
  logoDataUrl?: string;
  signatureDataUrl?: string;
  cachetDataUrl?: string;
}

export interface CountryEntry {
  nom: string;
  code: string;
  indicatif: string;
  devise: string;
  deviseAffichee: string;
}

function country(nom: string, code: string, indicatif: string, devise: string): CountryEntry {
  return { nom, code, indicatif, devise, deviseAffichee: devise === 'CDF' ? 'CDF' : 'FCFA' };
}

export const COUNTRIES: readonly CountryEntry[] = Object.freeze([
  country('Cameroun', 'CM', '+237', 'XAF'),
  country('République centrafricaine', 'CF', '+236', 'XAF'),
  country('République du Congo', 'CG', '+242', 'XAF'),
  country('Gabon', 'GA', '+241', 'XAF'),
  country('Tchad', 'TD', '+235', 'XAF'),
  country('Bénin', 'BJ', '+229', 'XOF'),
  country('Burkina Faso', 'BF', '+226', 'XOF'),
  country("Côte d'Ivoire", 'CI', '+225', 'XOF'),
  country('Mali', 'ML', '+223', 'XOF'),
  country('Niger', 'NE', '+227', 'XOF'),
  country('Sénégal', 'SN', '+221', 'XOF'),
  country('Togo', 'TG', '+228', 'XOF'),
  country('République démocratique du Congo', 'CD', '+243', 'CDF'),
]);

const HOME_COUNTRY = COUNTRIES.find((c) => c.code === 'CG')!;

export function countryByCode(code: unknown): CountryEntry {
  return COUNTRIES.find((c) => c.code === code) ?? HOME_COUNTRY;
}

export function countryLabel(c: CountryEntry): string {
  return `${c.nom} (${c.indicatif} — ${c.deviseAffichee})`;
}

export function headerMentions(c: CountryEntry): string {
  return `${c.nom}\nDevise : ${c.deviseAffichee} (${c.devise})`;
}

export function defaultProfile(): OrganisationProfile {
  return {
    nomOrganisme: 'Mon Entreprise',
    niveaux: [],
    paysCode: 'CG',
    devise: 'FCFA',
    mentionsDroite: headerMentions(HOME_COUNTRY),
    villeSignature: 'Brazzaville',
    signataireTitre: '',
    signataireNom: '',
    signataireFonction: 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}

/** A stored or received profile laid over the defaults, so a missing field takes its default. */
export function mergeProfile(stored: unknown): OrganisationProfile {
  const base = defaultProfile();
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return base;
  const merged: OrganisationProfile = { ...base, ...(stored as Partial<OrganisationProfile>) };
  if (!Array.isArray(merged.niveaux)) merged.niveaux = [];
  return merged;
}

export interface AssistantFields {
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

export function profileFromAssistant(f: AssistantFields): OrganisationProfile {
  const c = countryByCode(f.paysCode);
  return {
    nomOrganisme: f.nomOrganisme.trim() || 'Mon Entreprise',
    niveaux: [],
    paysCode: c.code,
    devise: c.deviseAffichee,
    mentionsDroite: headerMentions(c),
    villeSignature: f.villeSignature.trim() || 'Brazzaville',
    signataireTitre: '',
    signataireNom: f.signataireNom.trim(),
    signataireFonction: f.signataireFonction.trim() || 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}
