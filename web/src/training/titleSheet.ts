// The on-screen sheet of a certificate or the diploma, expressed for the A4 viewer: the publisher
// stands in the letterhead; the award block and the publisher's signature replace the record sheet's.

import { defaultProfile } from '../app';
import type { DocumentOptions } from '../documents';
import { BRAND, PUBLISHER_CONTACT, PUBLISHER_SIGNATORY, PUBLISHER_SLOGAN, PUBLISHER_TITLE } from './publisher';
import type { PublisherImages } from './titlePdf';
import { placeAndDate, titleText, viewerStatement, type TrainingTitle } from './titleModel';

export function titleViewerOptions(title: TrainingTitle, images: PublisherImages): DocumentOptions {
  return {
    titre: titleText(title),
    reference: title.reference,
    dateDocument: title.dateDelivrance,
    orientation: title.orientation ?? 'portrait',
    structure: {
      ...defaultProfile(),
      nomOrganisme: BRAND,
      niveaux: [PUBLISHER_SLOGAN, `WhatsApp officiel : ${PUBLISHER_CONTACT}`],
      afficherLogo: true,
      logoDataUrl: images.logo,
    },
    entetes: [],
    lignes: [],
    signable: true,
    modeOfficielKuvela: {
      apprenant: title.apprenant,
      corpsTexte: viewerStatement(title),
      dateReussite: title.dateReussite,
      dateDelivrance: title.dateDelivrance,
      lieuEtDate: placeAndDate(title),
      pour: `POUR ${BRAND}`,
      fonction: PUBLISHER_TITLE,
      signataire: PUBLISHER_SIGNATORY,
      signature: images.signature,
      cachet: images.cachet,
      pied: `${BRAND} — ${PUBLISHER_SLOGAN}`,
    },
  };
}
