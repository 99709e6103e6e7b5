// The application's identity, version and publisher.

import { BRAND, PUBLISHER_CONTACT, PUBLISHER_IMAGES, PUBLISHER_PORTAL, PUBLISHER_SIGNATORY, PUBLISHER_SLOGAN, PUBLISHER_TITLE } from '../../training';
import { APP_ICON, APP_NAME, APP_VERSION } from '../../app';
import './help.css';

export const APP_PURPOSE =
  'Coordonnez hors ligne votre centre de santé communautaire de quartier : consultations curatives et pansements, planning de l\'équipe paramédicale, pharmacie essentielle générique, programmes de prévention et caisse de recouvrement.';

export function AboutScreen({ openUpdates }: { openUpdates?: () => void }) {
  return (
    <section class="kuvela-screen kuvela-about" data-testid="ecran-apropos">
      <div class="kuvela-about-head">
        <img class="kuvela-about-icon" src={APP_ICON} alt="" width={58} height={58} />
        <span class="kuvela-logo-chip kuvela-about-chip">
          <img src={PUBLISHER_IMAGES.logo} alt={`Logo officiel ${BRAND}`} />
        </span>
        <div class="kuvela-about-title">
          <h2>À propos — {APP_NAME}</h2>
          <p data-testid="apropos-version">Version publique {APP_VERSION}</p>
        </div>
        {openUpdates && (
          <button type="button" class="kuvela-btn" data-testid="btn-apropos-mises-a-jour" onClick={openUpdates}>
            Mises à jour & Nouveautés
          </button>
        )}
      </div>
      <p class="kuvela-about-purpose">{APP_PURPOSE}</p>
      <p class="kuvela-about-lines">
        <span>
          <strong>Version publique :</strong> {APP_VERSION}
        </span>
        <span>
          <strong>Assistance officielle {BRAND} (WhatsApp) :</strong> {PUBLISHER_CONTACT}
        </span>
        <span>
          <strong>Portail officiel :</strong> {PUBLISHER_PORTAL}
        </span>
      </p>
      <hr class="kuvela-about-sep" />
      <div class="kuvela-publisher-card" data-testid="carte-editeur">
        <div class="kuvela-publisher-kicker">Éditeur officiel</div>
        <p class="kuvela-publisher-slogan">{PUBLISHER_SLOGAN}</p>
        <div class="kuvela-publisher-sign">
          <div class="kuvela-publisher-pour">POUR {BRAND}</div>
          <div class="kuvela-publisher-role">{PUBLISHER_TITLE}</div>
          <div class="kuvela-publisher-images">
            <img class="kuvela-publisher-signature" src={PUBLISHER_IMAGES.signature} alt={`Signature de ${PUBLISHER_SIGNATORY}`} />
            <img class="kuvela-publisher-stamp" src={PUBLISHER_IMAGES.cachet} alt={`Cachet officiel ${BRAND}`} />
          </div>
          <div class="kuvela-publisher-line" />
          <div class="kuvela-publisher-name">{PUBLISHER_SIGNATORY}</div>
        </div>
      </div>
    </section>
  );
}
