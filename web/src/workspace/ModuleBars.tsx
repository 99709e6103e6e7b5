interface ContextBarProps {
  title: string;
  closeLabel: string;
  onLeave(): void;
}

/** The sheet's and the form's bar: back, the view's title, and close (or cancel). */
export function ModuleContextBar({ title, closeLabel, onLeave }: ContextBarProps) {
  return (
    <div class="kuvela-ws-contextbar" data-testid="barre-contextuelle-module">
      <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid="btn-retour-vue-module" onClick={onLeave}>
        Retour
      </button>
      <h2 class="kuvela-contextbar-title">{title}</h2>
      <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid="btn-fermer-vue-module" onClick={onLeave}>
        {closeLabel}
      </button>
    </div>
  );
}

/** The workspace's last message, until the user closes it or another replaces it. */
export function ModuleMessage({ message, onClose }: { message: string; onClose(): void }) {
  if (!message) return null;
  return (
    <div class="kuvela-info-box kuvela-ws-message" role="status" data-testid="message-info-module">
      <span>{message}</span>
      <button type="button" class="kuvela-btn kuvela-btn-ghost" aria-label="Fermer le message" onClick={onClose}>
        Fermer
      </button>
    </div>
  );
}
