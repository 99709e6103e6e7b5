// A certificate or the diploma: the texts both outputs and the viewer share.

import { APP_NAME, APP_VERSION } from '../app';
import type { Orientation } from '../documents';
import { BRAND, PASS_MARK, PUBLISHER_CITY } from './publisher';

export interface TrainingTitle {
  typeTitre: 'certificat' | 'diplome';
  apprenant: string;
  moduleNom?: string;
  note?: number;
  dateReussite: string;
  dateDelivrance: string;
  reference: string;
  orientation?: Orientation;
}

export function titleText(title: TrainingTitle): string {
  return title.typeTitre === 'diplome'
    ? 'DIPLÔME OFFICIEL KUVELA DE FIN DE FORMATION'
    : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE';
}

/** The statement of the PDF. */
export function titleStatement(title: TrainingTitle): string {
  if (title.typeTitre === 'diplome') {
    return `${BRAND} certifie que ${title.apprenant} a complété et réussi avec succès l'ensemble des 5 modules de la formation officielle à l'utilisation de l'application métier ${APP_NAME} (v${APP_VERSION}).`;
  }
  return `${BRAND} certifie que ${title.apprenant} a réussi avec succès le module « ${title.moduleNom ?? ''} » de la formation officielle à l'utilisation de ${APP_NAME}, avec la note vérifiée de ${title.note ?? ''}/20 (seuil requis : ${PASS_MARK}/20).`;
}

/** The statement of the print page: the certificate's ends with the mark. */
export function printStatement(title: TrainingTitle): string {
  if (title.typeTitre === 'diplome') return titleStatement(title);
  return `${BRAND} certifie que ${title.apprenant} a réussi avec succès le module « ${title.moduleNom ?? ''} » de la formation officielle à l'utilisation de ${APP_NAME}, avec la note vérifiée de ${title.note ?? ''}/20.`;
}

/** The shorter statement of the on-screen sheet. */
export function viewerStatement(title: TrainingTitle): string {
  if (title.typeTitre === 'diplome') {
    return `${BRAND} certifie que ${title.apprenant} a réussi l'intégralité des 5 modules de formation officielle à l'utilisation de ${APP_NAME}.`;
  }
  return `${BRAND} certifie que ${title.apprenant} a réussi le module « ${title.moduleNom ?? ''} » de ${APP_NAME} avec la note vérifiée de ${title.note ?? ''}/20.`;
}

/** Label and value rows of the summary table. */
export function titleRows(title: TrainingTitle): [string, string][] {
  return [
    ['Application métier', `${APP_NAME} (v${APP_VERSION})`],
    title.typeTitre === 'diplome'
      ? ['Parcours validé', 'Intégralité des 5 modules métier']
      : ['Module validé', `${title.moduleNom ?? ''} — Note ${title.note ?? ''}/20`],
    ['Date de réussite / Date de délivrance', `${title.dateReussite} / ${title.dateDelivrance}`],
  ];
}

export function placeAndDate(title: TrainingTitle): string {
  return `Fait à ${PUBLISHER_CITY}, le ${title.dateDelivrance}`;
}

export function titleFileName(title: TrainingTitle): string {
  return `${title.typeTitre === 'diplome' ? 'Diplome' : 'Certificat'}-KUVELA-${title.reference}.pdf`;
}
