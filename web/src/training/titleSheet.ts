// The on-screen sheet of a certificate or the diploma, expressed for the A4 viewer: the publisher
// stands in the letterhead and signs; the award is the sheet's one section.

import { defaultProfile } from '../app';
import type { DocumentOptions } from '../documents';
import { BRAND, PUBLISHER_CITY, PUBLISHER_CONTACT, PUBLISHER_SIGNATORY, PUBLISHER_SLOGAN, PUBLISHER_TITLE } from './publisher';
import type { PublisherImages } from './titlePdf';
import { titleText, viewerStatement, type TrainingTitle } from './titleModel';

export function titleViewerOptions(title: TrainingTitle, images: PublisherImages): DocumentOptions {
  return {
    titre: titleText(title),
    reference: title.reference,
    dateDocument: title.dateDelivrance,
    orientation: title.orientation ?? 'portrait',
    structure: {
      ...defaultProfile(),
      nomOrganisme: `${BRAND} — ${PUBLISHER_SLOGAN}`,
      niveaux: [`WhatsApp officiel : ${PUBLISHER_CONTACT}`],
      mentionsDroite: `Réussite : ${title.dateReussite}\nDélivré le : ${title.dateDelivrance}`,
      afficherLogo: true,
      logoDataUrl: images.logo,
      villeSignature: PUBLISHER_CITY,
      signataireFonction: `POUR ${BRAND} — ${PUBLISHER_TITLE}`,
      signataireTitre: '',
      signataireNom: PUBLISHER_SIGNATORY,
      apposerSignature: true,
      signatureDataUrl: images.signature,
      apposerCachet: true,
      cachetDataUrl: images.cachet,
    },
    entetes: [],
    lignes: [],
    sections: [{ titre: 'Décerné à', paragraphes: [title.apprenant, viewerStatement(title)], encadre: 'juridique' }],
    signable: true,
  };
}
