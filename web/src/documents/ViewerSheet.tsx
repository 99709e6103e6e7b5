// One A4 sheet of the viewer, drawn by the page (record text is rendered as text).

import { AwardBlock, AwardSignature } from './AwardBlocks';
import { formatName, orientationLabel } from './geometry';
import {
  AMOUNT_IN_WORDS_LEAD,
  bodyAlign,
  CSS_PADDING,
  density,
  headerAlign,
  letterheadRight,
  logoOf,
  signatureView,
  HANDWRITTEN_ROW_CSS,
} from './layoutRules';
import type { CellAlignment, DocumentOptions, DocumentSection, Orientation } from './types';

interface ViewerSheetProps {
  options: DocumentOptions;
  orientation: Orientation;
  rows: [number, number];
  page: number;
  pages: number;
}

function cellStyle(align: string, alignment: CellAlignment | undefined, tableDensity: string) {
  return {
    textAlign: align,
    verticalAlign: alignment?.v ?? 'middle',
    padding: CSS_PADDING[density(alignment?.pad ?? tableDensity)],
  };
}

function Section({ section }: { section: DocumentSection }) {
  const frame = section.encadre === 'simple' || section.encadre === 'juridique' ? ` kuvela-doc-section-${section.encadre}` : '';
  return (
    <div class={`kuvela-doc-section${frame}`}>
      <h3>{section.titre}</h3>
      {(section.paragraphes ?? []).map((p, i) => <p key={i}>{p}</p>)}
      {section.points && section.points.length > 0 && (
        <ul>{section.points.map((p, i) => <li key={i}>{p}</li>)}</ul>
      )}
      {section.tableau && section.tableau.entetes.length > 0 && (
        <table class="kuvela-doc-table">
          <thead><tr>{section.tableau.entetes.map((h, i) => <th key={i}>{h}</th>)}</tr></thead>
          <tbody>
            {section.tableau.lignes.map((row, r) => (
              <tr key={r}>{section.tableau!.entetes.map((_, i) => <td key={i}>{row[i] ?? ''}</td>)}</tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

function Signature({ options }: { options: DocumentOptions }) {
  const view = signatureView(options.structure);
  return (
    <div class="kuvela-doc-signature">
      <div>Fait à {view.ville}, le {options.dateDocument}</div>
      <div><strong>{view.fonction}</strong></div>
      {view.signature || view.cachet ? (
        <>
          <div class="kuvela-doc-sig-images">
            {view.signature && <img class="kuvela-doc-sig" alt="Signature" src={view.signature} />}
            {view.cachet && <img class="kuvela-doc-stamp" alt="Cachet" src={view.cachet} />}
          </div>
          <div class="kuvela-doc-imported">Signature importée</div>
        </>
      ) : (
        <div class="kuvela-doc-hand">Signature et cachet</div>
      )}
      {String(options.structure.signataireNom ?? '').trim() && <div class="kuvela-doc-who">{view.signataire}</div>}
    </div>
  );
}

export function ViewerSheet({ options, orientation, rows, page, pages }: ViewerSheetProps) {
  const landscape = orientation === 'landscape';
  const last = page === pages;
  const profile = options.structure;
  const logo = logoOf(profile);
  const tableDensity = density(options.densiteTableau);
  const columns = options.entetes.length;
  const subtitle =
    options.sousTitre ||
    `Format ${orientationLabel(orientation)} (${landscape ? '297 × 210 mm' : '210 × 297 mm'})${columns > 0 ? ` · ${columns} colonnes` : ''}`;
  const format = formatName(orientation);
  const award = options.modeOfficielKuvela;
  const rightLines = award
    ? [`Réf. : ${options.reference ?? ''}`, `Réussite : ${award.dateReussite}`, `Délivré le : ${award.dateDelivrance}`]
    : [...letterheadRight(profile, options.reference, options.dateDocument), `Format : ${format}`];
  return (
    <div class={`kuvela-doc-sheet ${landscape ? 'kuvela-doc-landscape' : 'kuvela-doc-portrait'}`} data-testid="doc-feuille">
      <div class="kuvela-doc-stripe" />
      <div class="kuvela-doc-head">
        <div>
          <div class="kuvela-doc-org">{profile.nomOrganisme}</div>
          {(profile.niveaux ?? []).filter((n) => String(n).trim()).map((n, i) => <div key={i} class="kuvela-doc-level">{n}</div>)}
        </div>
        <div class="kuvela-doc-logo">{logo && <img alt="Logo" src={logo} />}</div>
        <div class="kuvela-doc-right">
          {rightLines.map((line, i) => <div key={i}>{line}</div>)}
        </div>
      </div>
      <h2 class="kuvela-doc-title">{options.titre}</h2>
      <p class="kuvela-doc-subtitle">{subtitle}</p>
      {award && <AwardBlock award={award} />}
      {options.pairesFiche && options.pairesFiche.length > 0 && (
        <div class="kuvela-doc-pairs">
          {options.pairesFiche.map((pair, i) => (
            <div key={i} class={`kuvela-doc-pair${pair.pleineLargeur ? ' kuvela-doc-full' : ''}${pair.estMontant ? ' kuvela-doc-amount' : ''}`}>
              <div class="kuvela-doc-pair-label">{pair.libelle}</div>
              <div class="kuvela-doc-pair-value">{pair.valeur}</div>
            </div>
          ))}
        </div>
      )}
      {columns > 0 && (
        <table class="kuvela-doc-table kuvela-doc-main" data-testid="doc-tableau">
          <thead>
            <tr>
              {options.entetes.map((h, i) => (
                <th key={i} style={cellStyle(headerAlign(i, options.alignementsEntetes, options.alignements), options.alignementsEntetes?.[i], tableDensity)}>{h}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {options.lignes.slice(rows[0], rows[1]).map((row, k) => {
              const r = rows[0] + k;
              return (
                <tr key={r} style={options.lignesManuscrites ? { height: HANDWRITTEN_ROW_CSS } : undefined}>
                  {options.entetes.map((_, i) => (
                    <td key={i} style={cellStyle(bodyAlign(r, i, options.alignementsCellules, options.alignements), options.alignementsCellules?.[r]?.[i], tableDensity)}>{row[i] ?? ''}</td>
                  ))}
                </tr>
              );
            })}
            {last && options.ligneTotaux && (
              <tr class="kuvela-doc-totals" data-testid="doc-ligne-totaux">
                {options.entetes.map((_, i) => (
                  <td key={i} style={cellStyle(options.alignements?.[i] ?? (i === 0 ? 'left' : 'right'), undefined, tableDensity)}>{options.ligneTotaux?.[i] ?? ''}</td>
                ))}
              </tr>
            )}
          </tbody>
        </table>
      )}
      {last && options.mentionSommeEnLettres && (
        <div class="kuvela-doc-words" data-testid="doc-somme-lettres">
          <strong>{AMOUNT_IN_WORDS_LEAD}</strong> {options.mentionSommeEnLettres}.
        </div>
      )}
      {(options.sections ?? []).map((s, i) => <Section key={i} section={s} />)}
      {last && award && <AwardSignature award={award} />}
      {last && !award && options.signable && <Signature options={options} />}
      <div class="kuvela-doc-spacer" />
      <div class="kuvela-doc-footer">
        <span>{award ? award.pied : profile.nomOrganisme}</span>
        <span>{format} · Page {page} sur {pages}</span>
      </div>
    </div>
  );
}
