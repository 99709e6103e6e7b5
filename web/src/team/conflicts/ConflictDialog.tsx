import { useState } from 'preact/hooks';
import { BACK_CONFLICTS_EVENT, CONFLICT_DIALOG_CLASS } from '../../app';
import { useDialog, useWindowEvent } from '../../ui';
import { conflictRows, moduleNameOf, versionOf } from './conflictRows';
import type { ConflictChoice, SyncConflict } from './queue';

export interface ConflictDialogProps {
  /** The waiting conflicts; the dialog shows the first one. */
  conflicts: readonly SyncConflict[];
  /** Stores the chosen side; the caller then takes the conflict out of the queue. */
  onResolve(conflict: SyncConflict, choice: ConflictChoice): Promise<void>;
  /** Closes the dialog without choosing: every conflict keeps waiting with both versions. */
  onPostpone(): void;
}

export function ConflictDialog({ conflicts, onResolve, onPostpone }: ConflictDialogProps) {
  const [resolving, setResolving] = useState(false);
  const ref = useDialog({ onClose: onPostpone });
  useWindowEvent(BACK_CONFLICTS_EVENT, onPostpone);
  const conflict = conflicts[0];
  if (!conflict) return null;
  const n = conflicts.length;
  const rows = conflictRows(conflict);
  const choose = async (choice: ConflictChoice) => {
    setResolving(true);
    try {
      await onResolve(conflict, choice);
    } finally {
      setResolving(false);
    }
  };
  return (
    <div class="kuvela-modal-bg">
      <div
        class={`kuvela-modal ${CONFLICT_DIALOG_CLASS}`}
        role="dialog"
        aria-modal="true"
        aria-label="Résolution de conflit de synchronisation"
        data-testid="modal-conflits-sync"
        ref={ref}
      >
        <div class="kuvela-conflict-head">
          <div>
            <h2>{`Conflit de synchronisation (${n} restant${n > 1 ? 's' : ''})`}</h2>
            <p>
              {`Module : ${moduleNameOf(conflict.table)} · Fiche ${conflict.id.slice(0, 12)} · `}
              <span class="kuvela-team-badge kuvela-team-badge-orange">
                {conflict.source === 'wifi' ? 'Conflit Wi-Fi (HTTP 409)' : 'Conflit paquet local (.json)'}
              </span>
            </p>
          </div>
          <button type="button" class="kuvela-btn" data-testid="conflit-reporter" onClick={onPostpone}>
            Reporter
          </button>
        </div>
        <p>
          Cette fiche a été modifiée en parallèle sur deux appareils. Comparez les champs ci-dessous et choisissez la
          version à conserver : aucune donnée n'est écrasée silencieusement.
        </p>
        <div class="kuvela-conflict-table-wrap" tabIndex={0} aria-label="Comparaison des deux versions">
          <table class="kuvela-conflict-table">
            <thead>
              <tr>
                <th scope="col">Champ</th>
                <th scope="col">{`Ma version locale (v${versionOf(conflict.local)})`}</th>
                <th scope="col">{`Version distante / Maître (v${versionOf(conflict.distant)})`}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.cle} class={row.differe ? 'kuvela-conflict-diff' : undefined}>
                  <th scope="row">{row.libelle}</th>
                  <td>{row.local}</td>
                  <td>{row.distant}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <div class="kuvela-actions">
          <button
            type="button"
            class="kuvela-btn"
            data-testid="conflit-prendre-distant"
            disabled={resolving}
            onClick={() => void choose('distant')}
          >
            Prendre la version distante
          </button>
          <button
            type="button"
            class="kuvela-btn kuvela-btn-primary"
            data-testid="conflit-garder-local"
            disabled={resolving}
            onClick={() => void choose('local')}
          >
            Garder ma version locale
          </button>
        </div>
      </div>
    </div>
  );
}
