import { useState } from 'preact/hooks';
import { useShell } from '../../app';
import { BackupDialog, type BackupMode } from './BackupDialog';
import { DisplaySection } from './DisplaySection';
import { IdentitySection } from './IdentitySection';
import { OrientationSection } from './OrientationSection';
import { VisualsSection } from './VisualsSection';

type Rubrique = 'identite' | 'visuels' | 'orientation' | 'affichage';

const TABS: readonly [Rubrique, string][] = [
  ['identite', 'Identité'],
  ['visuels', 'Visuels A4'],
  ['orientation', 'Orientation'],
  ['affichage', 'Affichage'],
];

export function SettingsScreen() {
  const shell = useShell();
  const [tab, setTab] = useState<Rubrique | null>(null);
  const [message, setMessage] = useState('');
  const [backup, setBackup] = useState<{ mode: BackupMode; file?: File } | null>(null);
  const shown = (r: Rubrique) => tab === null || tab === r;
  const section = { shell, show: setMessage };

  return (
    <section class="kuvela-screen kuvela-settings" data-testid="ecran-parametres">
      <div class="kuvela-screen-head kuvela-hide-phone">
        <h2>Paramètres</h2>
      </div>
      <div class="kuvela-settings-tabs" role="group" aria-label="Rubriques des paramètres">
        {TABS.map(([id, label]) => (
          <button
            key={id}
            type="button"
            class={`kuvela-btn ${tab === id ? 'kuvela-btn-primary' : ''}`}
            aria-pressed={tab === id}
            data-testid={`param-tab-${id}`}
            onClick={() => setTab((t) => (t === id ? null : id))}
          >
            {label}
          </button>
        ))}
        {tab !== null && (
          <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid="param-tab-tous" onClick={() => setTab(null)}>
            Tout afficher
          </button>
        )}
      </div>
      {message && (
        <div class="kuvela-info-box kuvela-settings-message" role="status" data-testid="message-parametres">
          <span>{message}</span>
          <button type="button" class="kuvela-btn kuvela-btn-ghost" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}
      {shown('identite') && <IdentitySection {...section} />}
      {shown('visuels') && <VisualsSection {...section} />}
      {shown('orientation') && <OrientationSection {...section} />}
      {shown('affichage') && (
        <DisplaySection {...section} openBackup={(mode, file) => setBackup(file ? { mode, file } : { mode })} />
      )}
      {backup && (
        <BackupDialog
          mode={backup.mode}
          {...(backup.file ? { file: backup.file } : {})}
          onClose={() => setBackup(null)}
          onDone={(text) => {
            setBackup(null);
            setMessage(text);
          }}
        />
      )}
    </section>
  );
}
