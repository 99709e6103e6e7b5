import { APP_DISPLAY_NAME } from '../bridge';
import { applicationSlug, CURRENT_VERSION } from './config';

export type ChangeCategory = 'Nouveautés' | 'Améliorations' | 'Corrections';
export const CHANGE_CATEGORIES: readonly ChangeCategory[] = ['Nouveautés', 'Améliorations', 'Corrections'];

export interface ReleaseChange {
  categorie: ChangeCategory;
  texte: string;
}

export interface ReleaseEntry {
  version: string;
  date: string;
  resume: string;
  changements: ReleaseChange[];
}

export interface ReleaseNotes {
  garantie: string;
  versions: ReleaseEntry[];
}

export interface ReleaseNotesView extends ReleaseNotes {
  application: string;
  slug: string;
  derniere_version: string;
  date_publication: string;
}

const FIVE_SPACES =
  'Consultations curatives & Soins, Équipe paramédicale & Gardes, Pharmacie de base & Médicaments, Programmes de prévention & Quartier, Recouvrement communautaire & Caisse';

export const RELEASE_NOTES: ReleaseNotes = {
  garantie:
    "Installer une nouvelle version conserve toutes vos fiches, vos comptes, vos réglages et vos documents : une copie préventive de vos données est faite avant chaque installation.",
  versions: [
    {
      version: '2.1.0',
      date: '01/12/2026',
      resume: `Version complète prête à travailler sans connexion Internet avec vos 5 espaces métier (${FIVE_SPACES}).`,
      changements: [
        { categorie: 'Nouveautés', texte: `Vos 5 espaces de travail sont prêts dès l'ouverture : ${FIVE_SPACES}.` },
        {
          categorie: 'Nouveautés',
          texte:
            'Aperçu sur feuille A4, impression directe et enregistrement en document PDF propre pour vos fiches, vos tableaux, vos certificats et vos bilans.',
        },
        {
          categorie: 'Nouveautés',
          texte:
            'Nouvel écran Mises à jour et Nouveautés pour vérifier en un clic si une amélioration officielle est disponible, sans jamais perdre vos données.',
        },
        {
          categorie: 'Améliorations',
          texte:
            'Formulaires rapides sur téléphone (deux ou trois cases côte à côte), montants clairs avec espaces de milliers et mode sombre conservé même après verrouillage.',
        },
        {
          categorie: 'Corrections',
          texte:
            "Le bouton Retour du téléphone ferme proprement la fenêtre ouverte sans jamais vous faire sortir brusquement de l'application.",
        },
      ],
    },
  ],
};

/** The notes as the update centre shows them: the newest entry names the installed version. */
export function releaseNotesView(notes: ReleaseNotes = RELEASE_NOTES): ReleaseNotesView {
  const [first, ...rest] = notes.versions;
  return {
    application: APP_DISPLAY_NAME,
    slug: applicationSlug(),
    derniere_version: CURRENT_VERSION,
    date_publication: first?.date ?? '01/12/2026',
    garantie: notes.garantie,
    versions: first ? [{ ...first, version: CURRENT_VERSION }, ...rest] : [],
  };
}
