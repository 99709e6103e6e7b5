import { useDialog } from '../ui';

interface RowActionSheetProps {
  moduleId: string;
  reference: string;
  canWrite: boolean;
  canDelete: boolean;
  onOpen(): void;
  onEdit(): void;
  onDelete(): void;
  onClose(): void;
  onPreview?(): void;
  onPrint?(): void;
}

/** Phone action sheet of one row; a press outside closes it. */
export function RowActionSheet(props: RowActionSheetProps) {
  const { moduleId } = props;
  const ref = useDialog({ onClose: props.onClose });
  return (
    <div class="kuvela-modal-bg kuvela-ws-sheet-bg" onClick={(e) => e.target === e.currentTarget && props.onClose()}>
      <div ref={ref} class="kuvela-ws-action-sheet" role="dialog" aria-modal="true" aria-label={props.reference} data-testid={`menu-actions-ligne-${moduleId}`}>
        <div class="kuvela-ws-action-bar">
          <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid="btn-retour-actions-ligne" onClick={props.onClose}>
            Retour
          </button>
          <strong>{props.reference}</strong>
          <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid="btn-fermer-actions-ligne" onClick={props.onClose}>
            Fermer
          </button>
        </div>
        <button type="button" class="kuvela-ws-action-item" data-testid={`action-ouvrir-${moduleId}`} onClick={props.onOpen}>
          Ouvrir la fiche détaillée
        </button>
        {props.canWrite && (
          <button type="button" class="kuvela-ws-action-item" data-testid={`modifier-ligne-${moduleId}`} onClick={props.onEdit}>
            Modifier l'enregistrement
          </button>
        )}
        {props.onPreview && (
          <button type="button" class="kuvela-ws-action-item" data-testid={`action-pdf-ligne-${moduleId}`} onClick={props.onPreview}>
            Aperçu & PDF A4
          </button>
        )}
        {props.onPrint && (
          <button type="button" class="kuvela-ws-action-item" data-testid={`action-imprimer-ligne-${moduleId}`} onClick={props.onPrint}>
            Imprimer A4
          </button>
        )}
        {props.canDelete && (
          <button type="button" class="kuvela-ws-action-item kuvela-ws-danger" onClick={props.onDelete}>
            Supprimer
          </button>
        )}
      </div>
    </div>
  );
}
