import type { ScreenId } from '../app';

export type { ScreenId };

export type ScreenRole = 'racine' | 'module_principal' | 'secondaire';
export type BarName = 'superieure' | 'contextuelle' | 'inferieure';

export interface ScreenSpec {
  ecran: ScreenId;
  role: ScreenRole;
  titreDefaut: string;
  estSecondaire: boolean;
  pointsEntree: readonly string[];
  destinationsSortie: readonly string[];
  comportementRetour: string;
  comportementFermer: string;
  protectionSaisie: boolean;
  barresRequises: readonly BarName[];
  afficherBarreContextuelle: boolean;
  afficherBarreInferieure: boolean;
  afficherBoutonAccueil: boolean;
}

const SECONDARY_BACK = "Dépile l'historique réel";
const SECONDARY_CLOSE = "Revient à l'écran précédent";
const SECONDARY_BARS: readonly BarName[] = ['superieure', 'contextuelle'];

function secondary(
  ecran: ScreenId,
  titreDefaut: string,
  pointsEntree: string[],
  destinationsSortie: string[],
  comportementRetour = SECONDARY_BACK,
): ScreenSpec {
  return {
    ecran,
    role: 'secondaire',
    titreDefaut,
    estSecondaire: true,
    pointsEntree,
    destinationsSortie,
    comportementRetour,
    comportementFermer: SECONDARY_CLOSE,
    protectionSaisie: false,
    barresRequises: SECONDARY_BARS,
    afficherBarreContextuelle: true,
    afficherBarreInferieure: false,
    afficherBoutonAccueil: true,
  };
}

/** Every screen of the page, in menu order; the shell reads titles and bar flags from here. */
export const ScreenMap: Readonly<Record<ScreenId, ScreenSpec>> = Object.freeze({
  accueil: {
    ecran: 'accueil',
    role: 'racine',
    titreDefaut: 'Tableau de bord',
    estSecondaire: false,
    pointsEntree: ['demarrage', 'menu_modules', 'menu_plus', 'bouton_accueil'],
    destinationsSortie: ['module', 'parametres', 'mises_a_jour', 'equipe', 'journal', 'formation', 'aide', 'apropos'],
    comportementRetour: "Reste sur l'écran d'accueil sans éjection sur l'écran d'accueil du téléphone",
    comportementFermer: 'N/A (racine)',
    protectionSaisie: false,
    barresRequises: ['superieure', 'inferieure'],
    afficherBarreContextuelle: false,
    afficherBarreInferieure: true,
    afficherBoutonAccueil: false,
  },
  module: {
    ecran: 'module',
    role: 'module_principal',
    titreDefaut: 'Module métier',
    estSecondaire: false,
    pointsEntree: ['barre_inferieure', 'menu_modules', 'menu_plus', 'accueil'],
    destinationsSortie: ['formulaire', 'fiche', 'apercu_pdf', 'accueil', 'precedent'],
    comportementRetour:
      "Dépile l'historique réel ou ferme la sous-vue (formulaire/fiche/PDF) avec conservation du contexte",
    comportementFermer: 'Ferme la sous-vue active sans perte silencieuse',
    protectionSaisie: true,
    barresRequises: ['superieure', 'inferieure'],
    afficherBarreContextuelle: false,
    afficherBarreInferieure: true,
    afficherBoutonAccueil: true,
  },
  parametres: secondary(
    'parametres',
    'Paramètres',
    ['menu_modules', 'menu_plus', 'barre_superieure'],
    ['precedent', 'accueil', 'mises_a_jour'],
    "Dépile l'historique réel sans perte de contexte",
  ),
  mises_a_jour: secondary(
    'mises_a_jour',
    'Mises à jour & Nouveautés',
    ['menu_modules', 'menu_plus', 'parametres', 'apropos', 'accueil'],
    ['precedent', 'accueil'],
  ),
  equipe: secondary('equipe', 'Équipe & Wi-Fi local', ['menu_modules', 'menu_plus'], ['precedent', 'accueil']),
  journal: secondary('journal', "Journal d'audit SHA-256", ['menu_modules', 'menu_plus'], ['precedent', 'accueil']),
  formation: secondary(
    'formation',
    'Formation hors ligne',
    ['menu_modules', 'menu_plus', 'module'],
    ['precedent', 'accueil', 'apercu_pdf'],
  ),
  aide: secondary(
    'aide',
    'Aide interactive',
    ['menu_modules', 'menu_plus', 'accueil'],
    ['precedent', 'accueil', 'mises_a_jour'],
  ),
  apropos: secondary('apropos', 'À propos', ['menu_modules', 'menu_plus'], ['precedent', 'accueil', 'mises_a_jour']),
});

export const SCREEN_IDS = Object.keys(ScreenMap) as ScreenId[];
