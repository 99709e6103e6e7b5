import { Icon } from '../ui';
import type { UpdateManifest } from './manifest';

export interface Progress {
  percent: number;
  receivedMb: number;
  totalMb: number;
  step: string;
}

const MEGABYTE = 1048576;

function progressFigures({ percent, receivedMb, totalMb }: Progress): string {
  if (receivedMb <= 0) return `${percent} %`;
  return `${percent} % (${receivedMb} Mo${totalMb > 0 ? ` / ${totalMb} Mo` : ''})`;
}

function ProgressBar({ progress }: { progress: Progress }) {
  const width = Math.min(100, Math.max(2, progress.percent));
  return (
    <div class="kuvela-maj-progress" data-testid="barre-progression-maj">
      <div class="kuvela-maj-progress-line">
        <span>{progress.step}</span>
        <span>{progressFigures(progress)}</span>
      </div>
      <div
        class="kuvela-maj-progress-track"
        role="progressbar"
        aria-label="Progression de la mise à jour"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={progress.percent}
      >
        <div class="kuvela-maj-progress-fill" style={{ width: `${width}%` }} />
      </div>
    </div>
  );
}

interface Props {
  manifest: UpdateManifest;
  installing: boolean;
  busy: boolean;
  progress: Progress | null;
  onInstall(): void;
}

/** The verified version waiting to be installed, with the download's progress. */
export function AvailableUpdateCard({ manifest, installing, busy, progress, onInstall }: Props) {
  const version = String(manifest.latest_version);
  const size = typeof manifest.size_bytes === 'number' ? (manifest.size_bytes / MEGABYTE).toFixed(1) : undefined;
  return (
    <section class="kuvela-card kuvela-maj-card kuvela-maj-available" data-testid="carte-maj-disponible">
      <div class="kuvela-maj-row">
        <div>
          <strong>Nouvelle version {version} prête à installer</strong>
          <p class="kuvela-maj-muted kuvela-maj-small">
            Empreinte vérifiée : <code>{String(manifest.sha256_binaire ?? '').trim().slice(0, 16)}…</code>
            {size !== undefined && ` · Taille : ${size} Mo`}
          </p>
        </div>
        <button
          type="button"
          class="kuvela-btn kuvela-btn-primary"
          data-testid="btn-installer-maj"
          disabled={busy}
          onClick={onInstall}
        >
          <Icon name="exporter" size={18} />
          {installing ? 'Téléchargement sécurisé…' : `Télécharger et installer v${version}`}
        </button>
      </div>
      {progress && <ProgressBar progress={progress} />}
    </section>
  );
}
