// DocumentOptions → one self-contained HTML page for the system print path.
// Every text from a record or the profile goes through escapeHtml: the print
// frame shares the page's origin and its bridge to the host.

import { formatName, normalOrientation, pageGeometry } from './geometry';
import {
  AMOUNT_IN_WORDS_LEAD,
  bodyAlign,
  COLOURS as C,
  CSS_PADDING,
  density,
  headerAlign,
  letterheadRight,
  logoOf,
  pairsPerRow,
  signatureView,
  HANDWRITTEN_ROW_CSS,
} from './layoutRules';
import type { CellAlignment, DocumentOptions, DocumentSection, Density, FieldPair } from './types';

export function escapeHtml(value: unknown): string {
  if (value == null) return '';
  return String(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function cellStyle(align: string, alignment: CellAlignment | undefined, tableDensity: Density): string {
  const pad = CSS_PADDING[alignment?.pad ? density(alignment.pad) : tableDensity];
  return `text-align:${align};vertical-align:${alignment?.v ?? 'middle'};padding:${pad}`;
}

function styleSheet(landscape: boolean, marginMm: number): string {
  return `
@page { size: A4 ${landscape ? 'landscape' : 'portrait'}; margin: ${marginMm}mm; }
* { box-sizing: border-box; }
html, body { margin: 0; background: #fff; color: ${C.text}; font-family: Inter,Arial,sans-serif; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.stripe { height: 5px; background: linear-gradient(to right, ${C.accent} 0 74%, ${C.gold} 74% 100%); margin-bottom: 10px; }
.head { display: grid; grid-template-columns: 1fr auto 1fr; gap: 14px; align-items: center; padding-bottom: 12px; border-bottom: 2px solid ${C.accent}; margin-bottom: 16px; }
.org { font-weight: 800; color: ${C.accent}; font-size: 15px; }
.logo img { max-height: 54px; max-width: 110px; }
.right { text-align: right; font-size: 11.5px; color: ${C.slate}; white-space: pre-line; }
h1 { text-align: center; text-transform: uppercase; font-size: 16px; color: ${C.accent}; margin: 0 0 12px; }
.pairs { display: grid; grid-template-columns: repeat(${landscape ? 3 : 2}, 1fr); gap: 8px 10px; margin-bottom: 12px; }
.pair { border: 0.75pt solid ${C.gridLight}; border-radius: 5px; padding: 6px 9px; background: ${C.paleNeutral}; break-inside: avoid; }
.pair.full { grid-column: 1 / -1; }
.pair.amount { background: ${C.paleAmount}; }
.pair .label { font-size: 9.5px; font-weight: bold; text-transform: uppercase; color: ${C.muted}; }
.pair .value { font-size: 12px; font-weight: 600; white-space: pre-wrap; overflow-wrap: anywhere; }
.pair.amount .value { font-weight: 800; color: ${C.accent}; text-align: right; }
table.main { width: 100%; border-collapse: collapse; border: 1pt solid ${C.gridDark}; font-size: ${landscape ? 11 : 12}px; margin-bottom: 12px; }
table.main thead { display: table-header-group; }
table.main tr { break-inside: avoid; }
table.main th { color: #fff; background: ${C.accent}; border: 0.75pt solid #93A8D8; }
table.main td { border: 0.75pt solid ${C.gridMid}; overflow-wrap: anywhere; }
table.main tbody tr:nth-child(even):not(.totals) td { background: ${C.paleNeutral}; }
table.main tr.totals td { background: ${C.totals}; font-weight: bold; white-space: pre-line; }
.section { margin: 0 0 10px; break-inside: avoid; }
.section.simple, .section.juridique { border: 0.75pt solid ${C.gridLight}; border-radius: 6px; padding: 8px 10px; background: ${C.paleNeutral}; }
.section.juridique { border-color: ${C.gold}; background: ${C.paleLegal}; }
.section h2 { font-size: 12.5px; color: ${C.accent}; margin: 0 0 4px; }
.section p, .section li { font-size: 11.5px; line-height: 1.45; margin: 0 0 4px; }
.section table { border-collapse: collapse; font-size: 11px; }
.section th, .section td { border: 0.75pt solid ${C.gridMid}; padding: 4px 6px; text-align: left; }
.words { border: 0.75pt solid ${C.accent}; border-radius: 5px; padding: 8px 10px; background: ${C.paleAmount}; font-size: 11.5px; margin-bottom: 12px; }
.signature { width: 270px; margin: 20px 0 0 auto; text-align: center; font-size: 12px; break-inside: avoid; }
.signature .images { display: flex; justify-content: center; gap: 12px; }
.signature .sig { max-height: 66px; max-width: 130px; }
.signature .stamp { max-height: 76px; max-width: 76px; }
.signature .imported { font-size: 10px; font-style: italic; color: ${C.faint}; }
.signature .hand { font-size: 11px; color: ${C.faint}; margin: 26px 0 34px; }
.signature .who { font-weight: 800; color: ${C.accent}; }
.footer { margin-top: 18px; border-top: 1px solid ${C.gridLight}; display: flex; justify-content: space-between; font-size: 10.5px; color: ${C.grey}; padding-top: 4px; }
`;
}

function pairHtml(pair: FieldPair): string {
  const classes = ['pair', pair.pleineLargeur ? 'full' : '', pair.estMontant ? 'amount' : ''].filter(Boolean).join(' ');
  return `<div class="${classes}"><div class="label">${escapeHtml(pair.libelle)}</div><div class="value">${escapeHtml(pair.valeur)}</div></div>`;
}

function tableHtml(o: DocumentOptions): string {
  const tableDensity = density(o.densiteTableau);
  const head = o.entetes
    .map((text, i) => `<th style="${cellStyle(headerAlign(i, o.alignementsEntetes, o.alignements), o.alignementsEntetes?.[i], tableDensity)}">${escapeHtml(text)}</th>`)
    .join('');
  const rows = o.lignes
    .map(
      (row, r) =>
        `<tr${o.lignesManuscrites ? ` style="height:${HANDWRITTEN_ROW_CSS}"` : ''}>${o.entetes
          .map((_, i) => `<td style="${cellStyle(bodyAlign(r, i, o.alignementsCellules, o.alignements), o.alignementsCellules?.[r]?.[i], tableDensity)}">${escapeHtml(row[i])}</td>`)
          .join('')}</tr>`,
    )
    .join('');
  const totals = o.ligneTotaux
    ? `<tr class="totals">${o.entetes
        .map((_, i) => `<td style="${cellStyle(o.alignements?.[i] ?? 'left', undefined, tableDensity)}">${escapeHtml(o.ligneTotaux?.[i])}</td>`)
        .join('')}</tr>`
    : '';
  return `<table class="main"><thead><tr>${head}</tr></thead><tbody>${rows}${totals}</tbody></table>`;
}

function sectionHtml(s: DocumentSection): string {
  const parts = [`<h2>${escapeHtml(s.titre)}</h2>`];
  for (const p of s.paragraphes ?? []) parts.push(`<p>${escapeHtml(p)}</p>`);
  if (s.points?.length) parts.push(`<ul>${s.points.map((p) => `<li>${escapeHtml(p)}</li>`).join('')}</ul>`);
  if (s.tableau && s.tableau.entetes.length) {
    const head = s.tableau.entetes.map((t) => `<th>${escapeHtml(t)}</th>`).join('');
    const body = s.tableau.lignes.map((row) => `<tr>${s.tableau!.entetes.map((_, i) => `<td>${escapeHtml(row[i])}</td>`).join('')}</tr>`).join('');
    parts.push(`<table><thead><tr>${head}</tr></thead><tbody>${body}</tbody></table>`);
  }
  const frameClass = s.encadre === 'simple' || s.encadre === 'juridique' ? ` ${s.encadre}` : '';
  return `<div class="section${frameClass}">${parts.join('')}</div>`;
}

function signatureHtml(o: DocumentOptions): string {
  const view = signatureView(o.structure);
  const parts = [`<div>Fait à ${escapeHtml(view.ville)}, le ${escapeHtml(o.dateDocument)}</div>`, `<div><strong>${escapeHtml(view.fonction)}</strong></div>`];
  if (view.signature || view.cachet) {
    const images = [
      view.signature ? `<img class="sig" alt="" src="${escapeHtml(view.signature)}">` : '',
      view.cachet ? `<img class="stamp" alt="" src="${escapeHtml(view.cachet)}">` : '',
    ].join('');
    parts.push(`<div class="images">${images}</div><div class="imported">Signature importée</div>`);
  } else {
    parts.push('<div class="hand">Signature et cachet</div>');
  }
  if (view.signataire) parts.push(`<div class="who">${escapeHtml(view.signataire)}</div>`);
  return `<div class="signature">${parts.join('')}</div>`;
}

export function buildPrintHtml(o: DocumentOptions): string {
  const orientation = normalOrientation(o.orientation);
  const landscape = orientation === 'landscape';
  const logo = logoOf(o.structure);
  const body: string[] = [
    '<div class="stripe"></div>',
    `<div class="head"><div class="org">${escapeHtml(o.structure.nomOrganisme)}</div>` +
      `<div class="logo">${logo ? `<img alt="" src="${escapeHtml(logo)}">` : ''}</div>` +
      `<div class="right">${escapeHtml(letterheadRight(o.structure, o.reference, o.dateDocument).join('\n'))}</div></div>`,
    `<h1>${escapeHtml(o.titre)}</h1>`,
  ];
  if (o.pairesFiche?.length) body.push(`<div class="pairs" data-per-row="${pairsPerRow(orientation)}">${o.pairesFiche.map(pairHtml).join('')}</div>`);
  if (o.entetes.length) body.push(tableHtml(o));
  for (const s of o.sections ?? []) body.push(sectionHtml(s));
  if (o.mentionSommeEnLettres) body.push(`<div class="words"><strong>${escapeHtml(AMOUNT_IN_WORDS_LEAD)}</strong> ${escapeHtml(o.mentionSommeEnLettres)}.</div>`);
  if (o.signable) body.push(signatureHtml(o));
  body.push(`<div class="footer"><span></span><span>${escapeHtml(formatName(orientation))} · Page 1 sur 1</span></div>`);
  return `<!DOCTYPE html><html lang="fr"><head><meta charset="utf-8"><title>${escapeHtml(o.titre)}</title><style>${styleSheet(landscape, pageGeometry(orientation).margeCssMm)}</style></head><body>${body.join('')}</body></html>`;
}
