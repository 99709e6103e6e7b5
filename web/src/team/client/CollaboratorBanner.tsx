import { roleLabel } from '../../core';
import type { ClientState } from './teamClient';

export interface CollaboratorBannerProps {
  state: ClientState;
  onSync(): void;
  onSignOut(): void;
}

export function CollaboratorBanner({ state, onSync, onSignOut }: CollaboratorBannerProps) {
  const compte = state.compte ?? {};
  const name = typeof compte.nom_complet === 'string' ? compte.nom_complet : '';
  return (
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
  );
}
