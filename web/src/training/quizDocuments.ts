// The evaluation subject and its answer key, as A4 documents of the layout engine.

import { todayFr, type ModuleSchema } from '../core';
import { APP_NAME, APP_SHORT_CODE, type OrganisationProfile } from '../app';
import type { DocumentOptions, DocumentSection, Orientation } from '../documents';
import { PASS_MARK } from './publisher';
import { quizQuestions } from './quiz';

export type QuizDocumentNature = 'sujet' | 'corrige';

export interface QuizDocumentRequest {
  nature: QuizDocumentNature;
  module: ModuleSchema;
  learner: string;
  profile: OrganisationProfile;
  /** The stored best mark (the key only). */
  note?: number;
  orientation: Orientation;
}

export function quizDocumentFileName(nature: QuizDocumentNature, moduleId: string): string {
  return `${nature}-${moduleId}-${APP_SHORT_CODE.toLowerCase()}.pdf`;
}

function instructions(r: QuizDocumentRequest): DocumentSection {
  const { module } = r;
  if (r.nature === 'sujet') {
    return {
      titre: 'Consignes de l\'évaluation (/20)',
      encadre: 'simple',
      paragraphes: [
        `Apprenant : ${r.learner} · Module : ${module.nom} (${module.objetCentral}).`,
        `Cochez une seule réponse par question (5 questions × 4 points = 20 points, seuil de réussite : ${PASS_MARK}/20).`,
      ],
    };
  }
  return {
    titre: 'Rappel pédagogique & barème (/20)',
    encadre: 'simple',
    paragraphes: [
      `Apprenant : ${r.learner} · Module évalué : ${module.nom} (${module.objetCentral}).`,
      `Note validée : ${r.note ?? PASS_MARK}/20 (seuil officiel : ${PASS_MARK}/20 — 4 points par bonne réponse).`,
    ],
  };
}

export function quizDocument(r: QuizDocumentRequest, now: Date = new Date()): DocumentOptions {
  const { module } = r;
  const key = r.nature === 'corrige';
  const questions: DocumentSection[] = quizQuestions(module).map((q, i) => {
    const title = `Question ${i + 1}/5 — ${q.enonce}`;
    if (!key) return { titre: title, paragraphes: [], points: q.options.map((o) => `[ ] ${o}`) };
    return {
      titre: title,
      encadre: 'juridique',
      paragraphes: [`Bonne réponse : ${q.options[q.bonneIndex]}`, `Explication : ${q.explication}`],
      points: q.options.map((o, k) => `${k === q.bonneIndex ? '[X]' : '[ ]'} ${o}`),
    };
  });
  return {
    titre: key ? `Corrigé officiel d'évaluation — ${module.nom}` : `Sujet d'évaluation officielle — ${module.nom}`,
    sousTitre: `${APP_NAME} · Formation hors ligne certifiante`,
    reference: `${key ? 'CORR' : 'SUJ'}-${APP_SHORT_CODE}-${module.id.toUpperCase()}`,
    dateDocument: todayFr(now),
    structure: r.profile,
    orientation: r.orientation,
    entetes: [],
    lignes: [],
    sections: [instructions(r), ...questions],
    signable: false,
  };
}
