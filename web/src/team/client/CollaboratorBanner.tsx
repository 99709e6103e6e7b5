import { roleLabel } from '../../core';
import { moduleNameOf } from '../conflicts/conflictRows';
import type { Refusal } from './storage';
import type { ClientState } from './teamClient';

export interface CollaboratorBannerProps {
  state: ClientState;
  onSync(): void;
  onSignOut(): void;
  /** The person has read the refusals of their queued changes. */
  onDismissRefusals?(): void;
}

export function CollaboratorBanner({ state, onSync, onSignOut, onDismissRefusals }: CollaboratorBannerProps) {
  const compte = state.compte ?? {};
  const name = typeof compte.nom_complet === 'string' ? compte.nom_complet : '';
  return (
    <>
      <div
        class={`kuvela-collab-banner kuvela-no-print${state.online ? '' : ' kuvela-collab-offline'}`}
        data-testid="banniere-wifi-secondaire"
      >
        <p data-testid="statut-wifi-secondaire" role="status">
          {state.online ? 'Connecté au Wi-Fi équipe' : 'Hors ligne (brouillons locaux actifs)'}
          {` · ${name} (${roleLabel(compte.role)})`}
          {state.queueLength > 0 && (
            <strong data-testid="compteur-brouillons-wifi">{` · ${state.queueLength} opération(s) en attente`}</strong>
          )}
        </p>
        <div class="kuvela-collab-banner-actions">
          <button type="button" data-testid="btn-sync-wifi-maintenant" onClick={onSync}>
            Synchroniser
          </button>
          <button type="button" data-testid="btn-deconnexion-wifi" onClick={onSignOut}>
            Déconnexion
          </button>
        </div>
      </div>
      {state.refusals.length > 0 && <RefusalList refusals={state.refusals} onDismiss={onDismissRefusals} />}
    </>
  );
}

function refusalLine(refusal: Refusal): string {
  const what = refusal.type === 'delete' ? 'Suppression' : 'Modification';
  return `${what} · ${moduleNameOf(refusal.table)} · fiche ${refusal.id.slice(0, 12)} : ${refusal.erreur}`;
}

function RefusalList({ refusals, onDismiss }: { refusals: readonly Refusal[]; onDismiss?: () => void }) {
  return (
    <section class="kuvela-collab-refusals kuvela-no-print" data-testid="refus-wifi" role="alert" aria-labelledby="titre-refus-wifi">
      <h2 id="titre-refus-wifi">{`${refusals.length} opération(s) refusée(s) par l'appareil maître`}</h2>
      <ul>
        {refusals.map((refusal) => (
          <li key={refusal.op_uuid}>{refusalLine(refusal)}</li>
        ))}
      </ul>
      {onDismiss && (
        <button type="button" class="kuvela-btn" data-testid="btn-refus-compris" onClick={onDismiss}>
          J'ai compris
        </button>
      )}
    </section>
  );
}
