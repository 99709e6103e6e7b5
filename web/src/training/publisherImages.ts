// The publisher's pictures as PNG data URLs, bundled apart and loaded with the first title.

import cachet from './images/cachet-editeur.png?inline';
import logo from './images/logo-editeur.png?inline';
import signature from './images/signature-editeur.png?inline';
import type { PublisherImages } from './titlePdf';

export const publisherImages: PublisherImages = Object.freeze({ logo, signature, cachet });
