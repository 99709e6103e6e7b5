import { LiveMessage } from '../../ui';
import { useState } from 'preact/hooks';
import {
  readOrientationPrefs,
  recommendedOrientation,
  resetOrientationPrefs,
  saveOrientation,
  type DocumentKind,
  type Orientation,
} from '../../documents';
import type { SectionProps } from './sectionTypes';

const ROWS: readonly { kind: DocumentKind; label: string; confirmation: string }[] = [
  { kind: 'fiche', label: 'Fiches individuelles', confirmation: 'Orientation des fiches individuelles enregistrée' },
  { kind: 'liste', label: 'États récapitulatifs & tableaux', confirmation: 'Orientation des états récapitulatifs enregistrée' },
  { kind: 'vierge', label: 'Fiches vierges terrain (PDF)', confirmation: 'Orientation des fiches vierges enregistrée' },
];

const NAMES: { [o in Orientation]: string } = { portrait: 'Portrait', landscape: 'Paysage' };

function Selector({ value, recommended, prefix, onChange }: { value: Orientation; recommended: Orientation; prefix: string; onChange(o: Orientation): void }) {
  return (
    <div class="kuvela-orientation" role="radiogroup" aria-label="Orientation du document A4 (impression et PDF)" data-testid={`${prefix}-selecteur`}>
      <span>Orientation :</span>
      {(['portrait', 'landscape'] as const).map((o) => (
        <button
          key={o}
          type="button"
          role="radio"
          aria-checked={value === o}
          class={`kuvela-btn ${value === o ? 'kuvela-btn-primary' : ''}`}
          data-testid={`${prefix}-${o}`}
          onClick={() => onChange(o)}
        >
          {NAMES[o]}
        </button>
      ))}
      <span class="kuvela-text-muted">(Recommandé : {NAMES[recommended]})</span>
    </div>
  );
}

export function OrientationSection({ show, message, closeMessage }: SectionProps) {
  const [prefs, setPrefs] = useState(readOrientationPrefs);
  return (
    <section
      class="kuvela-card kuvela-card-stack kuvela-settings-card"
      data-testid="param-orientation"
      aria-labelledby="titre-param-orientation"
    >
      <div data-testid="bloc-orientation-parametres">
        <h3 id="titre-param-orientation">Orientation par défaut des impressions et exports PDF</h3>
        <p class="kuvela-text-muted">
          Choisissez l'orientation mémorisée (Portrait ou Paysage) pour vos impressions directes et fichiers PDF. Vous
          pouvez aussi la modifier à tout moment juste avant d'imprimer ou d'exporter.
        </p>
        {ROWS.map((row) => (
          <div class="kuvela-orientation-row" key={row.kind}>
            <strong>{row.label}</strong>
            <Selector
              value={prefs[row.kind]}
              recommended={recommendedOrientation(row.kind)}
              prefix={`param-orientation-${row.kind}`}
              onChange={(o) => {
                setPrefs(saveOrientation(row.kind, o));
                show(`${row.confirmation} : ${NAMES[o]}.`);
              }}
            />
          </div>
        ))}
        <div class="kuvela-actions">
          <button
            type="button"
            class="kuvela-btn"
            data-testid="btn-reset-orientation"
            onClick={() => {
              setPrefs(resetOrientationPrefs());
              show('Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).');
            }}
          >
            Rétablir les recommandations (Portrait / Paysage)
          </button>
        </div>
      </div>
      <LiveMessage text={message} testId="message-parametres" onClose={closeMessage} />
    </section>
  );
}
