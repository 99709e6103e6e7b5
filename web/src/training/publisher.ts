// The publisher's fixed items, printed on certificates, the diploma and the about screen.

import { PUBLISHER_CONTACT_NUMBER } from '../bridge';
import publisherHosts from '../../../src/host/publisher_hosts.json';

export const BRAND = 'KUVELA';
export const PUBLISHER_SLOGAN = 'Des logiciels de terrain, fiables même sans Internet.';
/** The WhatsApp number as people write it: +242 06 000 0000. */
export const PUBLISHER_CONTACT = `+${PUBLISHER_CONTACT_NUMBER.slice(0, 3)} ${PUBLISHER_CONTACT_NUMBER.slice(3, 5)} ${PUBLISHER_CONTACT_NUMBER.slice(5, 8)} ${PUBLISHER_CONTACT_NUMBER.slice(8)}`;
export const PUBLISHER_PORTAL = `https://${publisherHosts[0] ?? 'kuvela.example'}`;
export const PUBLISHER_SIGNATORY = 'Serge-Aimé Mbemba Kuvela';
export const PUBLISHER_TITLE = 'Le Manager';
export const PUBLISHER_CITY = 'Brazzaville';

/** Screen copies of the publisher's images (the documents embed PNG copies of the same drawings). */
export const PUBLISHER_IMAGES = Object.freeze({
  logo: 'medias/logos/kuvela-editeur.svg',
  signature: 'medias/logos/kuvela-signature.svg',
  cachet: 'medias/logos/kuvela-cachet.svg',
});

/** A module is passed at this mark out of 20. */
export const PASS_MARK = 14;
