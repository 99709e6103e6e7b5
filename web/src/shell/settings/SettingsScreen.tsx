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
  // A result is shown beside the buttons of the section it comes from.
  const [notice, setNotice] = useState<{ text: string; from: Rubrique }>({ text: '', from: 'identite' });
  const [backup, setBackup] = useState<{ mode: BackupMode; file?: File } | null>(null);
  const shown = (r: Rubrique) => tab === null || tab === r;
  const section = (from: Rubrique) => ({
    shell,
    show: (text: string) => setNotice({ text, from }),
    message: notice.from === from ? notice.text : '',
    closeMessage: () => setNotice({ text: '', from }),
  });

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
      {shown('identite') && <IdentitySection {...section('identite')} />}
      {shown('visuels') && <VisualsSection {...section('visuels')} />}
      {shown('orientation') && <OrientationSection {...section('orientation')} />}
      {shown('affichage') && (
        <DisplaySection
          {...section('affichage')}
          openBackup={(mode, file) => {
            setNotice({ text: '', from: 'affichage' });
            setBackup(file ? { mode, file } : { mode });
          }}
        />
      )}
      {backup && (
        <BackupDialog
          mode={backup.mode}
          {...(backup.file ? { file: backup.file } : {})}
          onClose={() => setBackup(null)}
          onDone={(text) => {
            setBackup(null);
            setNotice({ text, from: 'affichage' });
          }}
        />
      )}
    </section>
  );
}
