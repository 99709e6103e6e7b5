import { useEffect, useState } from 'preact/hooks';
import type { SyncConflict } from '../../core';
import { useShell } from '../../app';
import { chosenFile } from '../../ui';
import { exportSyncPackage, importSyncPackageFile } from './packageActions';
import { onPackageMessage } from './packageMessages';

/** Export and import of exchange packages, for moving records on a USB stick when Wi-Fi cannot be used. */
export function SyncPackagePanel({ queueConflicts }: { queueConflicts(conflicts: SyncConflict[]): void }) {
  const shell = useShell();
  const [message, setMessage] = useState('');
  const [busy, setBusy] = useState('');
  useEffect(() => onPackageMessage(setMessage), []);

  const run = async (status: string, work: () => Promise<string>) => {
    setBusy(status);
    try {
      setMessage(await work());
    } finally {
      setBusy('');
    }
  };

  const importChosen = async (e: Event) => {
    const file = chosenFile(e);
    if (!file) return;
    await run('Import du paquet en cours…', async () => {
      const result = await importSyncPackageFile(file, shell.identifiant, queueConflicts);
      shell.notifyDataChanged();
      return result;
    });
  };

  return (
    <section class="kuvela-card kuvela-card-stack kuvela-package-panel" aria-labelledby="titre-paquets-sync" data-testid="bloc-paquets-sync">
      <h3 id="titre-paquets-sync">Paquets de synchronisation (.json)</h3>
      <p class="kuvela-text-muted">
        Sans Wi-Fi, emportez les fiches sur une clé USB : exportez un paquet ici, importez-le sur l'autre appareil.
      </p>
      <div class="kuvela-actions">
        <button
          type="button"
          class="kuvela-btn"
          data-testid="btn-exporter-paquet-sync"
          disabled={busy !== ''}
          onClick={() => void run('Export du paquet en cours…', exportSyncPackage)}
        >
          Exporter paquet sync (.json)
        </button>
        <label class={`kuvela-btn kuvela-file-btn ${busy ? 'kuvela-file-btn-busy' : ''}`} data-testid="label-importer-paquet-sync">
          Importer paquet sync (.json)
          <input
            type="file"
            class="kuvela-sr-only"
            accept="application/json,.json"
            data-testid="input-importer-paquet-sync"
            disabled={busy !== ''}
            onChange={(e) => void importChosen(e)}
          />
        </label>
      </div>
      {busy && (
        <p role="status" class="kuvela-backup-progress">
          <span class="kuvela-spinner" aria-hidden="true" />
          {busy}
        </p>
      )}
      {message && (
        <p class="kuvela-info-box" role="status" data-testid="message-paquet-sync">
          {message}
        </p>
      )}
    </section>
  );
}
