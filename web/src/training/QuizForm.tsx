// The evaluation of one module: five questions, one answer each, marked out of 20.

import { useEffect, useRef, useState } from 'preact/hooks';
import type { ModuleSchema } from '../core';
import { quizQuestions, type QuizAnswers } from './quiz';

interface QuizFormProps {
  module: ModuleSchema;
  error: string;
  onSubject(): void;
  onCancel(): void;
  onSubmit(answers: QuizAnswers): void;
}

export function QuizForm({ module, error, onSubject, onCancel, onSubmit }: QuizFormProps) {
  const questions = quizQuestions(module);
  const [answers, setAnswers] = useState<QuizAnswers>({});
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => heading.current?.focus(), [module.id]);

  const submit = (event: Event) => {
    event.preventDefault();
    onSubmit(answers);
  };
  return (
    <form class="kuvela-card kuvela-quiz" data-testid="quiz-formation" onSubmit={submit} noValidate>
      <div class="kuvela-quiz-head">
        <h3 ref={heading} tabIndex={-1}>
          Évaluation vérifiée — {module.nom} (notée sur 20)
        </h3>
        <button type="button" class="kuvela-btn" data-testid="quiz-sujet-pdf" onClick={onSubject}>
          Sujet PDF / Imprimer
        </button>
      </div>
      {questions.map((q, i) => (
        <fieldset key={q.id} class="kuvela-quiz-question">
          <legend>
            Question {i + 1}/5 — {q.enonce}
          </legend>
          {q.options.map((option, k) => (
            <label key={k} class="kuvela-quiz-option">
              <input
                type="radio"
                name={`quiz-${module.id}-${q.id}`}
                data-testid={`reponse-${q.id}-${k}`}
                checked={answers[q.id] === k}
                onChange={() => setAnswers((a) => ({ ...a, [q.id]: k }))}
              />
              <span>{option}</span>
            </label>
          ))}
        </fieldset>
      ))}
      {error && (
        <p class="kuvela-error" role="alert" data-testid="erreur-quiz-formation">
          {error}
        </p>
      )}
      <div class="kuvela-actions">
        <button type="button" class="kuvela-btn" data-testid="annuler-quiz-formation" onClick={onCancel}>
          Annuler
        </button>
        <button type="submit" class="kuvela-btn kuvela-btn-primary" data-testid="soumettre-quiz-formation">
          Corriger et noter (/20)
        </button>
      </div>
    </form>
  );
}
