// The five-question evaluation of a module, drawn from its catalogue entry, and its marking.

import type { ModuleSchema } from '../core';
import { PASS_MARK } from './publisher';

export interface QuizQuestion {
  id: string;
  enonce: string;
  options: string[];
  bonneIndex: number;
  explication: string;
}

export const QUESTION_COUNT = 5;
export const POINTS_PER_ANSWER = 4;

function keyField(module: ModuleSchema): string {
  return (module.champs.find((f) => f.obligatoire) ?? module.champs[0])?.libelle ?? 'Référence';
}

export function moduleDocumentName(module: ModuleSchema): string {
  return module.documents[0]?.nom ?? `Document ${module.nom} A4`;
}

export function quizQuestions(module: ModuleSchema): QuizQuestion[] {
  const nom = module.nom;
  const objet = module.objetCentral;
  const champ = keyField(module);
  const document = moduleDocumentName(module);
  return [
    {
      id: 'q1',
      enonce: `Quel objet métier principal gère le module « ${nom} » ?`,
      options: [objet, 'Un compte cloud distant', "Un réglage d'imprimante système"],
      bonneIndex: 0,
      explication: `Le module « ${nom} » est dédié à la gestion complète de « ${objet} » sur votre appareil.`,
    },
    {
      id: 'q2',
      enonce: `Lequel de ces champs appartient au formulaire du module « ${nom} » ?`,
      options: ['Clé API distante', champ, 'Mot de passe serveur'],
      bonneIndex: 1,
      explication: `Le champ « ${champ} » fait partie des informations métier saisies dans ce module.`,
    },
    {
      id: 'q3',
      enonce: "Quel document officiel ce module permet-il d'éditer ?",
      options: ['Aucun document', document, 'Une page web externe'],
      bonneIndex: 1,
      explication: `Chaque fiche ou liste permet d'éditer, d'imprimer et d'enregistrer en PDF A4 « ${document} ».`,
    },
    {
      id: 'q4',
      enonce: 'Où sont enregistrées vos données saisies en mode formation ?',
      options: [
        "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        "Elles remplacent définitivement les données réelles de l'entreprise",
        'Sur un serveur externe sur Internet',
      ],
      bonneIndex: 0,
      explication:
        "Le mode formation isole strictement vos essais afin de ne jamais mélanger l'entraînement et vos vraies opérations.",
    },
    {
      id: 'q5',
      enonce: "Comment utiliser l'application sur le terrain en cas de coupure de courant ou de saisie papier ?",
      options: [
        'Attendre une connexion Internet obligatoire',
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
        'Supprimer la base locale avant chaque saisie',
      ],
      bonneIndex: 1,
      explication:
        'La Fiche vierge papier permet de noter les opérations sur le terrain puis de les reporter proprement sans doublon.',
    },
  ];
}

export type QuizAnswers = Readonly<{ [questionId: string]: number }>;

export type QuizMarking = { complete: false } | { complete: true; right: number; mark: number; passed: boolean };

/** Mark out of 20: four points per right answer, and only once every question is answered. */
export function markQuiz(questions: readonly QuizQuestion[], answers: QuizAnswers): QuizMarking {
  if (questions.some((q) => answers[q.id] === undefined)) return { complete: false };
  const right = questions.filter((q) => answers[q.id] === q.bonneIndex).length;
  const mark = right * POINTS_PER_ANSWER;
  return { complete: true, right, mark, passed: mark >= PASS_MARK };
}
