import { useRef, useState } from 'preact/hooks';
import { Icon } from '../ui';
import { AvailableUpdateCard, type Progress } from './AvailableUpdateCard';
import { checkForUpdate, type CheckOptions } from './check';
import { CURRENT_VERSION } from './config';
import { installUpdate, type InstallOptions } from './install';
import type { UpdateManifest } from './manifest';
import { ReleaseNotesCard } from './ReleaseNotesCard';
import { RELEASE_NOTES } from './releaseNotes';
import { lastUpdateCheckDate } from './reminder';
import { acknowledgeUpdateReminder } from './reminderDot';
import './updates.css';

interface Props {
  /** The signed-in account's identifiant, journalled with the installation. */
  identifiant: string;
  /** Called once a check has finished, whatever its outcome. */
  onReminderAcknowledged?: () => void;
  /** Tests reach their own publisher and keys. */
  options?: CheckOptions & InstallOptions;
}

/** The update centre: installed version, on-demand check, verified installation, release notes. */
export function UpdateCentre({ identifiant, onReminderAcknowledged, options }: Props) {
  const [checking, setChecking] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [status, setStatus] = useState('');
  const [error, setError] = useState('');
  const [manifest, setManifest] = useState<UpdateManifest | null>(null);
  const [progress, setProgress] = useState<Progress | null>(null);
  // Synchronous guard: two presses within one render must not start two operations.
  const busy = useRef(false);

  const runExclusive = async (work: () => Promise<void>) => {
    if (busy.current) return;
    busy.current = true;
    try {
      await work();
    } finally {
      busy.current = false;
    }
  };

  const check = () =>
    runExclusive(async () => {
      setChecking(true);
      setError('');
      setStatus('Vérification ponctuelle auprès de KUVELA en cours…');
      try {
        const result = await checkForUpdate(options);
        acknowledgeUpdateReminder();
        onReminderAcknowledged?.();
        if (!result.ok) {
          setStatus('');
          setError(result.message);
          return;
        }
        setManifest(result.miseAJourDisponible && result.manifeste ? result.manifeste : null);
        setStatus(result.message);
      } finally {
        setChecking(false);
      }
    });

  const install = () => {
    const held = manifest;
    if (!held) return Promise.resolve();
    return runExclusive(async () => {
      setInstalling(true);
      setError('');
      // The outcome of an earlier attempt must not stand beside this one's.
      setStatus('');
      try {
        const result = await installUpdate(
          held,
          identifiant,
          (percent, receivedMb, totalMb, step) => setProgress({ percent, receivedMb, totalMb, step }),
          options,
        );
        if (result.ok) setStatus(result.message);
        else setError(result.message);
      } finally {
        setInstalling(false);
      }
    });
  };

  const lastCheck = lastUpdateCheckDate();
  const working = checking || installing;
  return (
    <section class="kuvela-screen kuvela-maj-screen" data-testid="ecran-mises-a-jour">
      <div class="kuvela-card kuvela-maj-card">
        <div class="kuvela-maj-row">
          <div>
            <h2>Mises à jour &amp; Nouveautés</h2>
            <p class="kuvela-maj-muted">
              Version installée : <strong data-testid="maj-version-actuelle">{CURRENT_VERSION}</strong>
              {lastCheck ? ` · Dernière vérification : ${lastCheck}` : ' · 100 % hors ligne par défaut'}
            </p>
          </div>
          <button
            type="button"
            class="kuvela-btn kuvela-btn-primary"
            data-testid="btn-verifier-mises-a-jour"
            disabled={working}
            onClick={check}
          >
            <Icon name="rafraichir" size={18} />
            {checking ? 'Vérification…' : 'Vérifier les mises à jour'}
          </button>
        </div>
        <p class="kuvela-maj-guarantee" data-testid="garantie-maj-sans-perte">
          {RELEASE_NOTES.garantie} Aucune connexion Internet automatique n'est jamais lancée sans votre accord.
        </p>
      </div>
      {status && (
        <p class="kuvela-info-box" role="status" data-testid="statut-verification-maj">
          {status}
        </p>
      )}
      {error && (
        <div class="kuvela-maj-error-box" role="alert" data-testid="erreur-maj">
          <p class="kuvela-error">{error}</p>
          <button
            type="button"
            class="kuvela-btn"
            data-testid="btn-reessayer-maj"
            disabled={working}
            onClick={manifest ? install : check}
          >
            Réessayer
          </button>
        </div>
      )}
      {manifest && (
        <AvailableUpdateCard manifest={manifest} installing={installing} busy={working} progress={progress} onInstall={install} />
      )}
      <ReleaseNotesCard />
    </section>
  );
}
