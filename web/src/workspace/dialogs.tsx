import { Modal } from '../ui';

interface ConfirmDeleteProps {
  what: string;
  busy: boolean;
  onCancel(): void;
  onConfirm(): void;
}

export function ConfirmDeleteDialog({ what, busy, onCancel, onConfirm }: ConfirmDeleteProps) {
  return (
    <Modal
      testId="modal-confirmer-suppression"
      label="Confirmer la suppression"
      title="Confirmer la suppression"
      initialFocus="[data-safe]"
      onClose={() => !busy && onCancel()}
    >
      <p>
        Voulez-vous supprimer définitivement <strong>{what}</strong> ? Cette opération est enregistrée dans le
        journal d'audit SHA-256.
      </p>
      <div class="kuvela-actions">
        <button type="button" class="kuvela-btn" data-safe onClick={onCancel}>Annuler</button>
        <button type="button" class="kuvela-btn kuvela-btn-danger" data-testid="confirmer-suppression" disabled={busy} onClick={onConfirm}>
          Confirmer la suppression
        </button>
      </div>
    </Modal>
  );
}

interface UnsavedDialogProps {
  onContinue(): void;
  onAbandon(): void;
  onSave(): void;
}

export function UnsavedChangesDialog({ onContinue, onAbandon, onSave }: UnsavedDialogProps) {
  return (
    <Modal
      testId="modal-protection-saisie"
      label="Modifications non enregistrées"
      title="Modifications non enregistrées"
      onClose={onContinue}
    >
      <p>
        Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos
        modifications ?
      </p>
      <div class="kuvela-actions">
        <button type="button" class="kuvela-btn" data-testid="btn-continuer-saisie" onClick={onContinue}>
          Continuer la saisie
        </button>
        <button type="button" class="kuvela-btn kuvela-btn-danger" data-testid="btn-abandonner-saisie" onClick={onAbandon}>
          Abandonner
        </button>
        <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid="btn-enregistrer-quitter" onClick={onSave}>
          Enregistrer
        </button>
      </div>
    </Modal>
  );
}
