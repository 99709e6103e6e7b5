// The training screen: one card per module, its evaluation, the answer key, the certificate
// of a passed module and the diploma once every module is passed.

import { useEffect, useState } from 'preact/hooks';
import { readRecords, todayFr, type ModuleSchema } from '../core';
import { APP_NAME, APP_SHORT_CODE, type OrganisationProfile } from '../app';
import { ModuleCard } from './ModuleCard';
import { OptionsViewer, type OptionsRequest } from './OptionsViewer';
import { PASS_MARK } from './publisher';
import { markQuiz, quizQuestions, type QuizAnswers } from './quiz';
import { quizDocument, quizDocumentFileName, type QuizDocumentNature } from './quizDocuments';
import { QuizForm } from './QuizForm';
import { diplomaReference, isPassed, readLearnerResults, resultAfterAttempt, storeResult, type TrainingResult } from './results';
import type { TrainingTitle } from './titleModel';
import { TitleViewer } from './TitleViewer';
import './training.css';

export interface TrainingScreenProps {
  modules: readonly ModuleSchema[];
  /** The signed-in account's full name. */
  learner: string;
  profile: OrganisationProfile;
  /** Practice mode on, then the module's workspace. */
  onPractise(moduleId: string): void;
}

const INCOMPLETE = 'Répondez à l\'ensemble des 5 questions avant de valider votre évaluation.';
const QUIZ_TEXTS = { printed: 'Impression prête.', saved: 'Document PDF enregistré.', opened: 'Document PDF ouvert.' };

async function countPractice(modules: readonly ModuleSchema[]): Promise<Record<string, number>> {
  const counts: Record<string, number> = {};
  for (const m of modules) counts[m.id] = (await readRecords(m.table)).filter((r) => r.est_formation === true).length;
  return counts;
}

export function certificateOf(module: ModuleSchema, learner: string, result: TrainingResult | undefined, now = new Date()): TrainingTitle {
  const today = todayFr(now);
  return {
    typeTitre: 'certificat',
    apprenant: learner,
    moduleNom: module.nom,
    note: result?.note ?? 16,
    dateReussite: result?.date_reussite ?? today,
    dateDelivrance: result?.date_delivrance ?? today,
    reference: result?.reference || `CERT-${APP_SHORT_CODE}-${module.id.toUpperCase()}`,
    orientation: 'portrait',
  };
}

export function diplomaOf(learner: string, now = new Date()): TrainingTitle {
  const today = todayFr(now);
  return { typeTitre: 'diplome', apprenant: learner, dateReussite: today, dateDelivrance: today, reference: diplomaReference(now.getTime()), orientation: 'portrait' };
}

export function TrainingScreen({ modules, learner, profile, onPractise }: TrainingScreenProps) {
  const [results, setResults] = useState<Map<string, TrainingResult>>(new Map());
  const [practice, setPractice] = useState<Record<string, number>>({});
  const [message, setMessage] = useState('');
  const [quiz, setQuiz] = useState<ModuleSchema | null>(null);
  const [quizError, setQuizError] = useState('');
  const [document, setDocument] = useState<OptionsRequest | null>(null);
  const [title, setTitle] = useState<TrainingTitle | null>(null);

  useEffect(() => {
    let cancelled = false;
    Promise.all([readLearnerResults(learner), countPractice(modules)]).then(
      ([rows, counts]) => {
        if (cancelled) return;
        setResults(rows);
        setPractice(counts);
      },
      () => !cancelled && setMessage('Lecture des résultats de formation impossible sur cet appareil.'),
    );
    return () => {
      cancelled = true;
    };
  }, [learner, modules]);

  const passed = modules.filter((m) => isPassed(results.get(m.id)?.note)).length;

  const openDocument = (nature: QuizDocumentNature, module: ModuleSchema) =>
    setDocument({
      build: (orientation) => quizDocument({ nature, module, learner, profile, note: results.get(module.id)?.note, orientation }),
      fileName: quizDocumentFileName(nature, module.id),
      texts: QUIZ_TEXTS,
    });

  const startQuiz = (module: ModuleSchema) => {
    setMessage('');
    setQuizError('');
    setQuiz(module);
  };
  const closeQuiz = () => {
    setQuiz(null);
    setQuizError('');
  };

  const submit = async (module: ModuleSchema, answers: QuizAnswers) => {
    const marking = markQuiz(quizQuestions(module), answers);
    if (!marking.complete) {
      setQuizError(INCOMPLETE);
      return;
    }
    const next = resultAfterAttempt(results.get(module.id), learner, module.id, marking.mark);
    try {
      await storeResult(next);
    } catch {
      setQuizError("Enregistrement de la note impossible sur cet appareil. Réessayez.");
      return;
    }
    setResults((r) => new Map(r).set(module.id, next));
    setMessage(
      marking.passed
        ? `Évaluation réussie pour « ${module.nom} » : ${marking.mark}/20 (${marking.right}/5 bonnes réponses). Certificat et corrigé officiels débloqués !`
        : `Note obtenue : ${marking.mark}/20 (${marking.right}/5). Le seuil requis est de ${PASS_MARK}/20 — relisez le sujet ou le guide et réessayez.`,
    );
    closeQuiz();
  };

  return (
    <section class="kuvela-screen kuvela-training" data-testid="ecran-formation">
      <div class="kuvela-dash-head">
        <h2>Formation officielle — {APP_NAME}</h2>
        <p class="kuvela-dash-line" data-testid="progression-formation">
          Apprenant : <strong>{learner}</strong> · Progression :{' '}
          <strong>
            {passed} module(s) réussi(s) sur {modules.length}
          </strong>{' '}
          (seuil de réussite : {PASS_MARK}/20).
        </p>
      </div>
      {message && (
        <div class="kuvela-info-box kuvela-ws-message" role="status" data-testid="message-formation">
          <span>{message}</span>
          <button type="button" class="kuvela-btn kuvela-btn-ghost" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}
      {quiz && (
        <QuizForm
          key={quiz.id}
          module={quiz}
          error={quizError}
          onSubject={() => openDocument('sujet', quiz)}
          onCancel={closeQuiz}
          onSubmit={(answers) => void submit(quiz, answers)}
        />
      )}
      {passed === modules.length && modules.length > 0 && (
        <div class="kuvela-card kuvela-training-diploma" data-testid="carte-diplome">
          <h3>Diplôme officiel KUVELA de fin de formation acquis</h3>
          <p>Tous les 5 modules ont atteint le seuil de {PASS_MARK}/20.</p>
          <button type="button" class="kuvela-btn kuvela-btn-gold" data-testid="ouvrir-diplome-officiel" onClick={() => setTitle(diplomaOf(learner))}>
            Ouvrir le diplôme officiel KUVELA
          </button>
        </div>
      )}
      <div class="kuvela-training-grid">
        {modules.map((module) => (
          <ModuleCard
            key={module.id}
            module={module}
            result={results.get(module.id)}
            practiceCount={practice[module.id] ?? 0}
            actions={{
              practise: () => onPractise(module.id),
              evaluate: () => startQuiz(module),
              subject: () => openDocument('sujet', module),
              answerKey: () => openDocument('corrige', module),
              certificate: () => setTitle(certificateOf(module, learner, results.get(module.id))),
            }}
          />
        ))}
      </div>
      {document && <OptionsViewer request={document} onClose={() => setDocument(null)} />}
      {title && <TitleViewer title={title} onClose={() => setTitle(null)} onFailure={setMessage} />}
    </section>
  );
}
