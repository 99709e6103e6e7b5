// The offline guide: general topics, one topic per module, and the guide as an A4 document.

import { useMemo, useState } from 'preact/hooks';
import type { ModuleSchema } from '../../core';
import { OptionsViewer, PUBLISHER_CONTACT, type OptionsRequest } from '../../training';
import { Icon } from '../../ui';
import { APP_NAME, type OrganisationProfile } from '../../app';
import { firstDocumentName, GUIDE_FILE_NAME, guideDocument, requiredLabels } from './guide';
import './help.css';

export interface HelpScreenProps {
  modules: readonly ModuleSchema[];
  profile: OrganisationProfile;
  openModule(moduleId: string): void;
  openTraining(): void;
  /** Absent where the update centre is not offered. */
  openUpdates?: () => void;
}

const START = 'demarrage';
const GUIDE_TEXTS = {
  printed: 'Impression prête.',
  printFailed: 'Impression impossible.',
  saved: 'Guide PDF enregistré.',
  opened: 'Guide PDF enregistré.',
  saveFailed: "Échec de l'export PDF.",
};

function StartTopic({ openUpdates }: { openUpdates?: () => void }) {
  return (
    <ol class="kuvela-help-cards" data-testid="aide-prise-en-main">
      <li class="kuvela-card">
        <h3>Travail 100 % hors ligne et données locales</h3>
        <p>
          Toutes vos données sont enregistrées directement sur votre appareil. Aucune connexion Internet n'est requise pour
          saisir, rechercher, filtrer, imprimer ou exporter vos documents PDF et CSV.
        </p>
      </li>
      <li class="kuvela-card">
        <h3>Mises à jour ponctuelles et journal des nouveautés</h3>
        <p>
          Dans « Mises à jour & Nouveautés », lisez à tout moment et sans Internet ce que chaque version apporte, en français
          clair. Lorsque vous appuyez sur « Vérifier les mises à jour », vos données restent intégralement préservées.
        </p>
        {openUpdates && (
          <button type="button" class="kuvela-btn" data-testid="btn-aide-mises-a-jour" onClick={openUpdates}>
            Ouvrir Mises à jour & Nouveautés
          </button>
        )}
      </li>
      <li class="kuvela-card">
        <h3>Sauvegardes chiffrées et sécurité</h3>
        <p>
          Exportez régulièrement, dans « Paramètres », une sauvegarde chiffrée protégée par votre phrase secrète, et
          verrouillez votre session d'un clic avec le bouton cadenas de la barre du haut.
        </p>
      </li>
    </ol>
  );
}

function ModuleTopic({ module, openModule }: { module: ModuleSchema; openModule(id: string): void }) {
  return (
    <div class="kuvela-card kuvela-help-module" data-testid={`aide-module-${module.id}`}>
      <h3>Module : {module.nom}</h3>
      <p>
        Objet géré : <strong>{module.objetCentral}</strong> · Document associé :{' '}
        <strong>{firstDocumentName(module, 'Document A4')}</strong>
      </p>
      <ol class="kuvela-help-steps">
        <li>
          Touchez le bouton carré <strong>« + »</strong> en haut à droite de la liste pour ouvrir le formulaire de création.
        </li>
        <li>
          Renseignez les champs obligatoires : <strong data-testid="aide-champs-obligatoires">{requiredLabels(module)}</strong>
        </li>
        <li>
          Ouvrez n'importe quelle ligne pour consulter la fiche complète, modifier, partager sur WhatsApp, afficher{' '}
          <strong>Aperçu & PDF A4</strong> ou <strong>Imprimer</strong>
        </li>
        <li>
          Utilisez <strong>Fiche vierge</strong> en tête de liste pour imprimer un relevé papier à remplir sur le terrain puis
          reporter sans doublon, ou <strong>CSV</strong> pour exporter / importer vos tableaux.
        </li>
      </ol>
      <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid={`aide-ouvrir-${module.id}`} onClick={() => openModule(module.id)}>
        <Icon name={module.icone} size={18} />
        Ouvrir {module.nom}
      </button>
    </div>
  );
}

export function HelpScreen({ modules, profile, openModule, openTraining, openUpdates }: HelpScreenProps) {
  const [topic, setTopic] = useState(START);
  const [guideOpen, setGuideOpen] = useState(false);
  const request: OptionsRequest = useMemo(
    () => ({ build: (orientation) => guideDocument(modules, profile, orientation), fileName: GUIDE_FILE_NAME, texts: GUIDE_TEXTS }),
    [modules, profile],
  );
  const module = modules.find((m) => m.id === topic);
  const topics = [{ id: START, label: 'Prise en main', icon: 'aide' }, ...modules.map((m) => ({ id: m.id, label: m.nomCourt, icon: m.icone }))];
  return (
    <section class="kuvela-screen kuvela-help" data-testid="ecran-aide">
      <div class="kuvela-dash-head">
        <h2>Aide interactive hors ligne — {APP_NAME}</h2>
        <p class="kuvela-dash-line">
          Guide pas-à-pas disponible sans Internet · Assistance WhatsApp : <strong>{PUBLISHER_CONTACT}</strong>
        </p>
      </div>
      <div class="kuvela-actions kuvela-help-actions">
        <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid="btn-pdf-aide" onClick={() => setGuideOpen(true)}>
          <Icon name="pdf" size={18} />
          Guide PDF / Imprimer
        </button>
        <button type="button" class="kuvela-btn" data-testid="btn-aide-formation" onClick={openTraining}>
          <Icon name="formation" size={18} />
          Ouvrir la Formation
        </button>
      </div>
      <div class="kuvela-help-topics" role="group" aria-label="Sujets d'aide">
        {topics.map((t) => (
          <button
            key={t.id}
            type="button"
            class={`kuvela-btn${t.id === topic ? ' kuvela-help-topic-on' : ''}`}
            aria-pressed={t.id === topic}
            data-testid={`sujet-aide-${t.id}`}
            onClick={() => setTopic(t.id)}
          >
            <Icon name={t.icon} size={18} />
            {t.label}
          </button>
        ))}
      </div>
      {module ? <ModuleTopic module={module} openModule={openModule} /> : <StartTopic openUpdates={openUpdates} />}
      {guideOpen && <OptionsViewer request={request} onClose={() => setGuideOpen(false)} />}
    </section>
  );
}
