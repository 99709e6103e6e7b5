// One module of the training screen: its practice count, best mark and the ways forward.

import type { ModuleSchema } from '../core';
import { Icon } from '../ui';
import { isPassed, type TrainingResult } from './results';

export interface ModuleCardActions {
  practise(): void;
  evaluate(): void;
  subject(): void;
  answerKey(): void;
  certificate(): void;
}

function badge(note: number | undefined): { text: string; tone: string } {
  if (note === undefined) return { text: 'À commencer', tone: 'neutre' };
  return isPassed(note) ? { text: 'Réussi', tone: 'reussi' } : { text: 'À reprendre', tone: 'reprendre' };
}

export function ModuleCard({ module, result, practiceCount, actions }: {
  module: ModuleSchema;
  result: TrainingResult | undefined;
  practiceCount: number;
  actions: ModuleCardActions;
}) {
  const note = result?.note;
  const state = badge(note);
  return (
    <article class="kuvela-card kuvela-training-card" data-testid={`carte-formation-${module.id}`}>
      <div class="kuvela-training-card-head">
        <span class="kuvela-quick-icon">
          <Icon name={module.icone} size={22} />
        </span>
        <h3>{module.nom}</h3>
        <span class={`kuvela-badge kuvela-training-${state.tone}`} data-testid={`etat-formation-${module.id}`}>
          {state.text}
        </span>
      </div>
      <p class="kuvela-training-line">
        Exercice guidé sur « {module.objetCentral} » · Fiches d'entraînement créées : {practiceCount} · Note :{' '}
        <span data-testid={`note-formation-${module.id}`}>{note === undefined ? 'À évaluer' : `${note}/20`}</span>
      </p>
      <div class="kuvela-actions kuvela-training-actions">
        <button type="button" class="kuvela-btn kuvela-btn-gold" data-testid={`entrainer-${module.id}`} onClick={actions.practise}>
          S'entraîner en mode formation
        </button>
        <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid={`evaluer-${module.id}`} onClick={actions.evaluate}>
          Passer l'évaluation (/20)
        </button>
        <button type="button" class="kuvela-btn" data-testid={`sujet-pdf-${module.id}`} onClick={actions.subject}>
          Sujet PDF
        </button>
        {isPassed(note) && (
          <>
            <button type="button" class="kuvela-btn" data-testid={`corrige-pdf-${module.id}`} onClick={actions.answerKey}>
              Corrigé PDF
            </button>
            <button type="button" class="kuvela-btn" data-testid={`certificat-${module.id}`} onClick={actions.certificate}>
              Certificat officiel
            </button>
          </>
        )}
      </div>
    </article>
  );
}
