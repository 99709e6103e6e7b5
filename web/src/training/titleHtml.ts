// The print page of a certificate or the diploma; every inserted text is escaped.

import { escapeHtml as e, normalOrientation } from '../documents';
import { BRAND, PUBLISHER_CONTACT, PUBLISHER_SIGNATORY, PUBLISHER_SLOGAN, PUBLISHER_TITLE } from './publisher';
import type { PublisherImages } from './titlePdf';
import { placeAndDate, printStatement, titleText, type TrainingTitle } from './titleModel';

const STYLE = `
body{font-family:Inter,Arial,sans-serif;color:#111318;background:#fff;margin:0;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.stripe{height:6px;background:linear-gradient(90deg,#1D3F91 0 74%,#E8A808 74% 100%);margin-bottom:12px}
.head{display:grid;grid-template-columns:1fr auto 1fr;gap:14px;align-items:center;padding-bottom:10px;border-bottom:2px solid #1D3F91;margin-bottom:22px}
.brand{font-weight:700;font-size:16px;color:#1D3F91}
.slogan{font-style:italic;font-size:11px;color:#475569}
.contact{font-size:11px;color:#334155;margin-top:3px}
.logo{height:52px}
.right{text-align:right;font-size:11.5px;color:#334155}
h1{text-align:center;font-size:18px;color:#1D3F91;margin:8px 0 14px}
.awarded{text-align:center;font-size:13px;color:#5A6070;margin:0 0 4px}
.learner{text-align:center;font-size:20px;font-weight:800;margin:0 0 16px}
.statement{text-align:center;font-size:13px;line-height:1.55;max-width:620px;margin:0 auto 26px}
.sign{width:300px;margin-left:auto;border:1px solid #CBD5E1;border-radius:8px;padding:10px;text-align:center;break-inside:avoid}
.sign .place{font-size:12px;color:#475569}
.sign .pour{font-weight:700;font-size:11.5px;color:#1D3F91;margin-top:4px}
.sign .role{font-weight:700;font-size:15px;margin:2px 0 8px}
.sign .images{display:flex;justify-content:center;align-items:center;gap:10px}
.sign .sig{height:68px}
.sign .stamp{width:82px;height:82px}
.sign .gold{height:1.5px;background:#E8A808;margin:8px 20px 6px}
.sign .who{font-weight:700;color:#1D3F91}
`;

export function buildTitlePrintHtml(title: TrainingTitle, images: PublisherImages): string {
  const orientation = normalOrientation(title.orientation);
  const heading = titleText(title);
  return `<!DOCTYPE html>
<html lang="fr"><head><meta charset="utf-8"><title>${e(heading)}</title>
<style>@page{size:A4 ${orientation};margin:12mm}${STYLE}</style></head>
<body>
<div class="stripe"></div>
<div class="head">
<div><div class="brand">${e(BRAND)}</div><div class="slogan">${e(PUBLISHER_SLOGAN)}</div><div class="contact">WhatsApp officiel : ${e(PUBLISHER_CONTACT)}</div></div>
<img class="logo" alt="Logo ${e(BRAND)}" src="${e(images.logo)}">
<div class="right"><div><strong>Réf. :</strong> ${e(title.reference)}</div><div>Réussite : ${e(title.dateReussite)}</div><div>Délivré le : ${e(title.dateDelivrance)}</div></div>
</div>
<h1>${e(heading)}</h1>
<p class="awarded">Décerné à</p>
<p class="learner">${e(title.apprenant)}</p>
<p class="statement">${e(printStatement(title))}</p>
<div class="sign">
<div class="place">${e(placeAndDate(title))}</div>
<div class="pour">POUR ${e(BRAND)}</div>
<div class="role">${e(PUBLISHER_TITLE)}</div>
<div class="images"><img class="sig" alt="Signature" src="${e(images.signature)}"><img class="stamp" alt="Cachet" src="${e(images.cachet)}"></div>
<div class="gold"></div>
<div class="who">${e(PUBLISHER_SIGNATORY)}</div>
</div>
</body></html>`;
}
