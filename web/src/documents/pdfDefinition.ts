// DocumentOptions → the PDF generator's declarative description.

import { PDF_FONT_FAMILY } from './generator';
import { pageGeometry, formatName, normalOrientation } from './geometry';
import {
  AMOUNT_IN_WORDS_LEAD,
  bodyAlign,
  COLOURS as C,
  headerAlign,
  letterheadRight,
  logoOf,
  pairRows,
  pairsPerRow,
  pdfTableFontSize,
  pdfTablePadding,
  signatureView,
  verticalSpace,
  type PairRow,
  HANDWRITTEN_ROW_PT,
} from './layoutRules';
import type { CellAlignment, DocumentOptions, DocumentSection, FieldPair, Orientation } from './types';

// The generator's format is loose; every node here is a plain object.
type Node = { [key: string]: unknown } | string;
export type PdfDefinition = { [key: string]: unknown };

export { PDF_FONT_FAMILY };

// A wide glyph of the font is about 0.62 em: a word longer than the width
// holds at that size would push its column past the page edge.
const WIDE_GLYPH_EM = 0.62;

// A long list asks the same few widths for every cell.
const tooLongWord = new Map<number, RegExp>();

/** Lets a cell break inside a word only when one of its words cannot fit the width. */
export function wordBreakFor(text: string, widthPt: number, fontSize: number): { wordBreak?: 'break-all' } {
  const fits = Math.max(1, Math.floor(widthPt / (fontSize * WIDE_GLYPH_EM)));
  let pattern = tooLongWord.get(fits);
  if (!pattern) tooLongWord.set(fits, (pattern = new RegExp(`\\S{${fits + 1},}`)));
  return pattern.test(text) ? { wordBreak: 'break-all' } : {};
}

/** The width in points a text takes on one line, when it is known. */
export type TextWidth = (text: string, bold: boolean, fontSize: number) => number | undefined;

// Room left unused on a line, for the rounding of the generator's own measure.
const FIT_MARGIN_PT = 1;

/**
 * A cell text that surely holds on one line is laid out as one piece: the
 * generator otherwise lays out and writes it word by word. Others keep the
 * generator's line breaking, and break inside a word only when one cannot fit.
 */
function cellWrapping(
  text: string,
  bold: boolean,
  fontSize: number,
  widthPt: number,
  textRoomPt: number,
  measure?: TextWidth,
): { noWrap?: true; wordBreak?: 'break-all' } {
  const width = text.includes('\n') ? undefined : measure?.(text, bold, fontSize);
  return width !== undefined && width <= textRoomPt - FIT_MARGIN_PT ? { noWrap: true } : wordBreakFor(text, widthPt, fontSize);
}

function frame(lineWidth: number, colour: string, padH: number, padV: number) {
  return {
    hLineWidth: () => lineWidth,
    vLineWidth: () => lineWidth,
    hLineColor: () => colour,
    vLineColor: () => colour,
    paddingLeft: () => padH,
    paddingRight: () => padH,
    paddingTop: () => padV,
    paddingBottom: () => padV,
  };
}

function framedCell(content: Node, options: { line: number; colour: string; fill: string; padH: number; padV: number; margin?: number[] }): Node {
  return {
    table: { widths: ['*'], body: [[{ ...(typeof content === 'string' ? { text: content } : content), fillColor: options.fill }]] },
    layout: frame(options.line, options.colour, options.padH, options.padV),
    ...(options.margin ? { margin: options.margin } : {}),
  };
}

function stripe(width: number): Node {
  const first = Math.round(width * 0.74);
  return {
    canvas: [
      { type: 'rect', x: 0, y: 0, w: first, h: 5, color: C.accent },
      { type: 'rect', x: first, y: 0, w: width - first, h: 5, color: C.gold },
    ],
    margin: [0, 0, 0, 10],
  };
}

function letterhead(options: DocumentOptions, date: string): Node {
  const profile = options.structure;
  const names = [profile.nomOrganisme, ...(Array.isArray(profile.niveaux) ? profile.niveaux : [])]
    .map((t) => String(t ?? '').trim())
    .filter(Boolean);
  const logo = logoOf(profile);
  return {
    columnGap: 10,
    margin: [0, 0, 0, 10],
    columns: [
      { width: '*', stack: names.map((text) => ({ text })), fontSize: 9.5, bold: true, color: C.accent },
      { width: 108, stack: logo ? [{ image: logo, fit: [96, 54], alignment: 'center' }] : [] },
      {
        width: '*',
        stack: letterheadRight(profile, options.reference, date).map((text) => ({ text })),
        alignment: 'right',
        fontSize: 8.5,
        color: C.slate,
      },
    ],
  };
}

function doubleRule(width: number): Node {
  return {
    canvas: [
      { type: 'line', x1: 0, y1: 0, x2: width, y2: 0, lineWidth: 1.5, lineColor: C.accent },
      { type: 'line', x1: 0, y1: 3, x2: width, y2: 3, lineWidth: 0.8, lineColor: C.gold },
    ],
    margin: [0, 0, 0, 14],
  };
}

function pairBox(pair: FieldPair, full: boolean, widthPt: number): Node {
  const label = { text: pair.libelle.toUpperCase(), fontSize: 7.5, bold: true, color: C.muted, margin: [0, 0, 0, 2] };
  const breaking = wordBreakFor(pair.valeur, widthPt - 14, full ? 9.2 : 9.5);
  const value = full
    ? { text: pair.valeur, fontSize: 9.2, color: C.text, ...breaking }
    : pair.estMontant
      ? { text: pair.valeur, fontSize: 9.5, bold: true, color: C.accent, alignment: 'right', ...breaking }
      : { text: pair.valeur, fontSize: 9.5, color: C.text, ...breaking };
  const fill = !full && pair.estMontant ? C.paleAmount : C.paleNeutral;
  return framedCell({ stack: [label, value] }, { line: 0.65, colour: C.gridLight, fill, padH: full ? 7 : 6, padV: 5 });
}

function pairRowNode(row: PairRow, width: number): Node {
  if ('full' in row) return { ...(pairBox(row.full, true, width) as object), margin: [0, 0, 0, 6] };
  const boxWidth = (width - 8 * (row.items.length - 1)) / row.items.length;
  return {
    columnGap: 8,
    margin: [0, 0, 0, 6],
    columns: row.items.map((pair) => (pair ? { width: '*', ...(pairBox(pair, false, boxWidth) as object) } : { width: '*', text: '' })),
  };
}

// Left and no margin are the generator's defaults: a long table leaves them
// out rather than have every cell carry them.
function cellNode(text: string, alignment: CellAlignment | undefined, align: string, extra: object = {}): Node {
  const { above, below } = verticalSpace(alignment);
  return {
    text,
    ...(align === 'left' ? {} : { alignment: align }),
    ...(above || below ? { margin: [0, above, 0, below] } : {}),
    ...extra,
  };
}

const OUTER_LINE_PT = 0.9;
const INNER_LINE_PT = 0.65;

function mainTable(options: DocumentOptions, orientation: Orientation, measure?: TextWidth): Node {
  const columns = options.entetes.length;
  const padding = pdfTablePadding(options.densiteTableau, orientation);
  const fontSize = pdfTableFontSize(columns, orientation);
  const cellWidth = pageGeometry(orientation).largeurUtilePt / columns - 2 * padding.h;
  // What the grid's vertical lines leave of it for the text.
  const textRoom = cellWidth - (2 * OUTER_LINE_PT + (columns - 1) * INNER_LINE_PT) / columns;
  const wrapping = (text: string, bold = false) => cellWrapping(text, bold, fontSize, cellWidth, textRoom, measure);
  const header = options.entetes.map((text, i) =>
    cellNode(text, options.alignementsEntetes?.[i], headerAlign(i, options.alignementsEntetes, options.alignements), {
      bold: true,
      color: '#FFFFFF',
      fillColor: C.accent,
      ...wrapping(text, true),
    }),
  );
  const body = options.lignes.map((row, r) =>
    options.entetes.map((_, i) => {
      const text = String(row[i] ?? '');
      return cellNode(text, options.alignementsCellules?.[r]?.[i], bodyAlign(r, i, options.alignementsCellules, options.alignements), {
        ...(r % 2 === 1 ? { fillColor: C.paleNeutral } : {}),
        ...wrapping(text),
      });
    }),
  );
  const totals = options.ligneTotaux
    ? [
        options.entetes.map((_, i) => {
          const text = String(options.ligneTotaux?.[i] ?? '');
          return { text, bold: true, fillColor: C.totals, alignment: options.alignements?.[i] ?? 'left', ...wrapping(text, true) };
        }),
      ]
    : [];
  const rows = [header, ...body, ...totals];
  return {
    fontSize,
    margin: [0, 0, 0, 8],
    table: {
      headerRows: 1,
      dontBreakRows: true,
      widths: Array(columns).fill('*'),
      body: rows,
      ...(options.lignesManuscrites ? { heights: (row: number) => (row === 0 ? 'auto' : HANDWRITTEN_ROW_PT) } : {}),
    },
    layout: {
      hLineWidth: (i: number) => (i <= 1 || i === rows.length ? OUTER_LINE_PT : INNER_LINE_PT),
      vLineWidth: (i: number) => (i === 0 || i === columns ? OUTER_LINE_PT : INNER_LINE_PT),
      hLineColor: (i: number) => (i === 0 || i === rows.length ? C.gridDark : C.gridMid),
      vLineColor: (i: number) => (i === 0 || i === columns ? C.gridDark : C.gridMid),
      paddingLeft: () => padding.h,
      paddingRight: () => padding.h,
      paddingTop: () => padding.v,
      paddingBottom: () => padding.v,
    },
  };
}

function sectionTable(table: NonNullable<DocumentSection['tableau']>): Node {
  const columns = table.entetes.length;
  const body = [
    table.entetes.map((text) => ({ text, bold: true, color: '#FFFFFF', fillColor: C.accent })),
    ...table.lignes.map((row, r) => table.entetes.map((_, i) => ({ text: String(row[i] ?? ''), ...(r % 2 === 1 ? { fillColor: C.paleNeutral } : {}) }))),
  ];
  return {
    fontSize: 8.2,
    margin: [0, 4, 0, 4],
    table: { headerRows: 1, dontBreakRows: true, widths: Array(columns).fill('*'), body },
    layout: frame(0.7, C.gridMid, 5, 4),
  };
}

function section(s: DocumentSection): Node {
  const stack: Node[] = [{ text: s.titre, bold: true, fontSize: 10.5, color: C.accent, margin: [0, 0, 0, 4] }];
  for (const text of s.paragraphes ?? []) stack.push({ text, fontSize: 9, lineHeight: 1.35, margin: [0, 0, 0, 4] });
  if (s.points?.length) stack.push({ ul: s.points, fontSize: 8.8, lineHeight: 1.3, margin: [8, 2, 0, 4] });
  if (s.tableau && s.tableau.entetes.length) stack.push(sectionTable(s.tableau));
  if (!s.encadre) return { stack, margin: [0, 3, 0, 7] };
  const legal = s.encadre === 'juridique';
  return framedCell(
    { stack },
    { line: 0.75, colour: legal ? C.gold : C.gridLight, fill: legal ? C.paleLegal : C.paleNeutral, padH: 8, padV: 6, margin: [0, 3, 0, 7] },
  );
}

function amountInWords(text: string): Node {
  return framedCell(
    {
      text: [
        { text: `${AMOUNT_IN_WORDS_LEAD} `, bold: true, color: C.accent },
        { text: `${text}.`, bold: true, color: C.text },
      ],
      fontSize: 9.2,
    },
    { line: 0.8, colour: C.accent, fill: C.paleAmount, padH: 8, padV: 6, margin: [0, 6, 0, 6] },
  );
}

function signature(options: DocumentOptions, date: string): Node {
  const view = signatureView(options.structure);
  const stack: Node[] = [
    { text: `Fait à ${view.ville}, le ${date}`, fontSize: 8.5, color: C.muted, margin: [0, 0, 0, 5] },
    { text: view.fonction, bold: true, fontSize: 10, margin: [0, 0, 0, 8] },
  ];
  if (view.signature || view.cachet) {
    const images: Node[] = [];
    if (view.signature) images.push({ width: 'auto', image: view.signature, fit: [105, 64], alignment: 'center' });
    if (view.cachet) images.push({ width: 'auto', image: view.cachet, fit: [72, 72], alignment: 'center' });
    stack.push({ columns: [{ width: '*', text: '' }, ...images, { width: '*', text: '' }], columnGap: 8, margin: [0, 2, 0, 6] });
    stack.push({ text: 'Signature importée', fontSize: 7, italics: true, color: C.faint, margin: [0, 0, 0, 4] });
  } else {
    stack.push({ text: 'Signature et cachet', fontSize: 8, color: C.grey, margin: [0, 18, 0, 32] });
  }
  if (view.signataire) stack.push({ text: view.signataire, bold: true, fontSize: 10, color: C.accent });
  return {
    unbreakable: true,
    margin: [0, 18, 0, 0],
    columns: [{ width: '*', text: '' }, { width: 240, stack, alignment: 'center' }],
  };
}

/** `measure` lets the table lay out the cells that hold on one line as one piece. */
export function buildPdfDefinition(options: DocumentOptions, measure?: TextWidth): PdfDefinition {
  const orientation = normalOrientation(options.orientation);
  const geometry = pageGeometry(orientation);
  const width = geometry.largeurUtilePt;
  const date = options.dateDocument;
  const content: Node[] = [stripe(width), letterhead(options, date), doubleRule(width)];
  content.push({
    text: options.titre.toUpperCase(),
    style: 'titre',
    alignment: 'center',
    margin: [0, 0, 0, options.sousTitre ? 4 : 12],
  });
  if (options.sousTitre) content.push({ text: options.sousTitre, alignment: 'center', fontSize: 8.5, color: C.muted, margin: [0, 0, 0, 12] });
  for (const row of pairRows(options.pairesFiche ?? [], pairsPerRow(orientation))) content.push(pairRowNode(row, width));
  if (options.entetes.length > 0) content.push(mainTable(options, orientation, measure));
  for (const s of options.sections ?? []) content.push(section(s));
  if (options.mentionSommeEnLettres) content.push(amountInWords(options.mentionSommeEnLettres));
  if (options.signable) content.push(signature(options, date));
  const format = formatName(orientation);
  return {
    pageSize: 'A4',
    pageOrientation: orientation,
    pageMargins: [28, 28, 28, 42],
    info: { title: options.titre, creator: 'Kuvela Centre Soins Pro' },
    footer: (currentPage: number, pageCount: number) => ({
      margin: [28, 8, 28, 16],
      fontSize: 7.5,
      color: C.grey,
      columns: [
        { width: '*', text: '' },
        { width: '*', text: `${format} · Page ${currentPage} sur ${pageCount}`, alignment: 'right' },
      ],
    }),
    content,
    styles: { titre: { fontSize: 13.5, bold: true, color: C.text } },
    defaultStyle: { font: PDF_FONT_FAMILY, fontSize: geometry.taillePolicePt, color: C.text },
  };
}
