// The PDF description of a certificate or the diploma: the publisher's own fixed layout.

import { COLOURS as C, normalOrientation, PDF_FONT_FAMILY } from '../documents';
import { BRAND, PUBLISHER_CONTACT, PUBLISHER_SIGNATORY, PUBLISHER_SLOGAN, PUBLISHER_TITLE } from './publisher';
import { placeAndDate, titleRows, titleStatement, titleText, type TrainingTitle } from './titleModel';

/** The publisher's pictures as data URLs of PNG images. */
export interface PublisherImages {
  logo: string;
  signature: string;
  cachet: string;
}

const MARGINS = [36, 32, 36, 40];

export function titleUsableWidth(orientation: unknown): number {
  return normalOrientation(orientation) === 'landscape' ? 770 : 523;
}

function stripe(width: number) {
  const blue = Math.round(width * 0.74);
  return {
    canvas: [
      { type: 'rect', x: 0, y: 0, w: blue, h: 8, color: C.accent },
      { type: 'rect', x: blue, y: 0, w: width - blue, h: 8, color: C.gold },
    ],
    margin: [0, 0, 0, 14],
  };
}

function header(title: TrainingTitle, images: PublisherImages) {
  return {
    columns: [
      {
        width: '*',
        stack: [
          { text: BRAND, bold: true, fontSize: 16, color: C.accent },
          { text: PUBLISHER_SLOGAN, italics: true, fontSize: 8.5, color: C.muted },
          { text: `WhatsApp officiel : ${PUBLISHER_CONTACT}`, fontSize: 8.5, color: C.slate, margin: [0, 3, 0, 0] },
        ],
      },
      { width: 130, image: images.logo, fit: [120, 60], alignment: 'center' },
      {
        width: '*',
        alignment: 'right',
        stack: [
          { text: `Réf. : ${title.reference}`, bold: true, fontSize: 9 },
          { text: `Réussite : ${title.dateReussite}`, fontSize: 8.5, color: C.slate },
          { text: `Délivré le : ${title.dateDelivrance}`, fontSize: 8.5, color: C.slate },
        ],
      },
    ],
    margin: [0, 0, 0, 12],
  };
}

function doubleRule(width: number) {
  return {
    canvas: [
      { type: 'line', x1: 0, y1: 0, x2: width, y2: 0, lineWidth: 1.8, lineColor: C.accent },
      { type: 'line', x1: 0, y1: 3, x2: width, y2: 3, lineWidth: 0.9, lineColor: C.gold },
    ],
    margin: [0, 0, 0, 20],
  };
}

function summaryTable(title: TrainingTitle) {
  const line = () => 0.75;
  const colour = () => C.gridMid;
  return {
    margin: [20, 0, 20, 20],
    table: {
      widths: ['*', '*'],
      body: titleRows(title).map(([label, value]) => [{ text: label, bold: true, fillColor: C.paleNeutral }, { text: value }]),
    },
    layout: {
      hLineWidth: line,
      vLineWidth: line,
      hLineColor: colour,
      vLineColor: colour,
      paddingLeft: () => 8,
      paddingRight: () => 8,
      paddingTop: () => 6,
      paddingBottom: () => 6,
    },
  };
}

function signatureBlock(title: TrainingTitle, images: PublisherImages) {
  return {
    unbreakable: true,
    columns: [
      { width: '*', text: '' },
      {
        width: 270,
        alignment: 'center',
        stack: [
          { text: placeAndDate(title), fontSize: 9, color: C.muted, margin: [0, 0, 0, 4] },
          { text: `POUR ${BRAND}`, bold: true, fontSize: 8.5, color: C.accent },
          { text: PUBLISHER_TITLE, bold: true, fontSize: 12, color: C.text, margin: [0, 2, 0, 8] },
          {
            columns: [
              { width: '*', text: '' },
              { width: 118, image: images.signature, fit: [118, 76], alignment: 'center' },
              { width: 94, image: images.cachet, fit: [94, 94], alignment: 'center' },
              { width: '*', text: '' },
            ],
            columnGap: 10,
            margin: [0, 0, 0, 8],
          },
          { canvas: [{ type: 'line', x1: 20, y1: 0, x2: 250, y2: 0, lineWidth: 1.2, lineColor: C.gold }], margin: [0, 0, 0, 6] },
          { text: PUBLISHER_SIGNATORY, bold: true, fontSize: 11.5, color: C.accent },
        ],
      },
    ],
  };
}

export function buildTrainingTitle(title: TrainingTitle, images: PublisherImages): object {
  const orientation = normalOrientation(title.orientation);
  const width = titleUsableWidth(orientation);
  const centred = { alignment: 'center' };
  return {
    pageSize: 'A4',
    pageOrientation: orientation,
    pageMargins: MARGINS,
    info: { title: titleText(title), author: BRAND },
    content: [
      stripe(width),
      header(title, images),
      doubleRule(width),
      { ...centred, text: titleText(title), bold: true, fontSize: 17, color: C.accent, margin: [0, 0, 0, 10] },
      { ...centred, text: 'Décerné à', fontSize: 11, color: C.grey, margin: [0, 0, 0, 4] },
      { ...centred, text: title.apprenant, bold: true, fontSize: 20, color: C.text, margin: [0, 0, 0, 14] },
      { ...centred, text: titleStatement(title), fontSize: 11.5, lineHeight: 1.5, margin: [20, 0, 20, 18] },
      summaryTable(title),
      signatureBlock(title, images),
    ],
    footer: {
      columns: [
        { width: '*', text: `${BRAND} — ${PUBLISHER_SLOGAN} · ${PUBLISHER_CONTACT}` },
        { width: 'auto', text: `Réf. ${title.reference} · Page 1 sur 1`, alignment: 'right' },
      ],
      fontSize: 7.5,
      color: C.grey,
      margin: [36, 8, 36, 14],
    },
    defaultStyle: { font: PDF_FONT_FAMILY, fontSize: 10, color: C.text },
  };
}
