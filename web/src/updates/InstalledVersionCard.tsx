import { useState } from 'preact/hooks';
import { acknowledgeInstalledVersion, readInstalledVersionNotice } from './reminder';
import './updates.css';

// Read once per start of the page, as the shell starts once.
let startNotice: string | undefined | null = null;

function noticeOfThisStart(): string | undefined {
  if (startNotice === null) startNotice = readInstalledVersionNotice();
  return startNotice;
}

/** The one-time greeting on the dashboard after an upgrade, until acknowledged. */
export function InstalledVersionCard({ onReadNotes }: { onReadNotes(): void }) {
  const [version, setVersion] = useState(noticeOfThisStart);
  if (!version) return null;
  const acknowledge = () => {
    acknowledgeInstalledVersion();
    startNotice = undefined;
    setVersion(undefined);
  };
  return (
    <section class="kuvela-card kuvela-maj-card kuvela-maj-installed" data-testid="carte-version-installee">
      <strong>Version {version} installée</strong>
      <p class="kuvela-maj-muted">
        Toutes vos fiches, vos comptes et vos réglages sont restés intacts. L'application fonctionne 100 % hors ligne.
      </p>
      <div class="kuvela-maj-row kuvela-maj-actions">
        <button
          type="button"
          class="kuvela-btn kuvela-btn-primary"
          data-testid="btn-lire-journal-maj"
          onClick={() => {
            acknowledge();
            onReadNotes();
          }}
        >
          Lire le journal des mises à jour
        </button>
        <button type="button" class="kuvela-btn" data-testid="btn-fermer-carte-version" onClick={acknowledge}>
          Fermer
        </button>
      </div>
    </section>
  );
}
