// Texts of the help screen and its printable guide, from the module catalogue.

import { todayFr, type ModuleSchema } from '../../core';
import type { DocumentOptions, DocumentSection, Orientation } from '../../documents';
import { APP_NAME, APP_SHORT_CODE, APP_VERSION, type OrganisationProfile } from '../../app';

/** Labels of the mandatory fields, or of the first four fields when none is mandatory. */
export function requiredLabels(module: ModuleSchema): string {
  const required = module.champs.filter((f) => f.obligatoire);
  return (required.length > 0 ? required : module.champs.slice(0, 4)).map((f) => f.libelle).join(', ');
}

export function firstDocumentName(module: ModuleSchema, fallback: string): string {
  return module.documents[0]?.nom ?? fallback;
}

export const GUIDE_FILE_NAME = `Guide-Aide-${APP_SHORT_CODE.toLowerCase()}.pdf`;

const GENERAL_SECTIONS: readonly DocumentSection[] = [
  {
    titre: '1. Travail 100 % hors ligne et données sur votre appareil',
    encadre: 'simple',
    paragraphes: [
      `Toutes vos données dans ${APP_NAME} sont enregistrées directement sur votre téléphone ou votre ordinateur.`,
      'Aucune connexion Internet n\'est demandée pour saisir vos fiches, rechercher, filtrer, calculer, imprimer ou enregistrer vos documents PDF et CSV.',
    ],
  },
  {
    titre: '2. Mises à jour ponctuelles, sans aucune perte de données',
    encadre: 'simple',
    paragraphes: [
      'Aucune mise à jour ne se lance toute seule en arrière-plan. Ouvrez « Mises à jour & Nouveautés » quand vous le souhaitez pour lire le journal des améliorations en français clair ou vérifier si une nouvelle version certifiée est disponible.',
      'Avant chaque mise à jour, une sauvegarde locale automatique protège toutes vos fiches et votre journal d\'audit.',
    ],
  },
  {
    titre: '3. Sauvegardes chiffrées et verrouillage par code PIN',
    encadre: 'simple',
    paragraphes: [
      'Dans Paramètres, exportez régulièrement une sauvegarde chiffrée protégée par votre phrase secrète. Verrouillez votre session en un geste avec le bouton cadenas en haut à droite.',
    ],
  },
];

function moduleSection(module: ModuleSchema): DocumentSection {
  return {
    titre: `Module : ${module.nom} (${module.objetCentral})`,
    paragraphes: [
      `Document officiel associé : ${firstDocumentName(module, 'Pièce A4')}.`,
      `Champs principaux : ${module.champs.slice(0, 6).map((f) => f.libelle).join(', ')}.`,
    ],
    points: [
      'Appuyez sur « + » pour créer un nouvel enregistrement.',
      'Ouvrez une ligne pour consulter la fiche complète, partager sur WhatsApp, afficher « Aperçu & PDF A4 » ou « Imprimer ».',
      'Utilisez « Fiche vierge » en tête de liste pour imprimer un relevé papier de terrain.',
    ],
  };
}

export function guideDocument(
  modules: readonly ModuleSchema[],
  profile: OrganisationProfile,
  orientation: Orientation,
  now: Date = new Date(),
): DocumentOptions {
  return {
    titre: `Guide d'utilisation hors ligne — ${APP_NAME}`,
    sousTitre: `Manuel pratique pas-à-pas · Version ${APP_VERSION}`,
    reference: `AIDE-${APP_SHORT_CODE}`,
    dateDocument: todayFr(now),
    structure: profile,
    orientation,
    entetes: [],
    lignes: [],
    sections: [...GENERAL_SECTIONS, ...modules.map(moduleSection)],
    signable: false,
  };
}
