import 'fake-indexeddb/auto';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MODULES, writeRecord } from '../core';
import { resetDatabase } from '../core/testSupport';
import { defaultProfile } from '../app';
import { quizQuestions } from './quiz';
import { readLearnerResults, resultAfterAttempt, storeResult } from './results';
import { TrainingScreen } from './TrainingScreen';

const LEARNER = 'Awa Loemba';
const M = MODULES[0]!;

function show(onPractise = vi.fn()) {
  render(<TrainingScreen modules={MODULES} learner={LEARNER} profile={defaultProfile()} onPractise={onPractise} />);
  return onPractise;
}

function answer(rightCount: number, skip?: string) {
  quizQuestions(M).forEach((q, i) => {
    if (q.id === skip) return;
    const k = i < rightCount ? q.bonneIndex : (q.bonneIndex + 1) % 3;
    fireEvent.click(screen.getByTestId(`reponse-${q.id}-${k}`));
  });
  fireEvent.click(screen.getByTestId('soumettre-quiz-formation'));
}

beforeEach(resetDatabase);
afterEach(cleanup);

describe('training screen', () => {
  it('refuses an incomplete evaluation and stores nothing', async () => {
    show();
    fireEvent.click(await screen.findByTestId(`evaluer-${M.id}`));
    answer(5, 'q4');
    expect((await screen.findByTestId('erreur-quiz-formation')).textContent).toBe(
      "Répondez à l'ensemble des 5 questions avant de valider votre évaluation.",
    );
    expect((await readLearnerResults(LEARNER)).size).toBe(0);
  });

  it('marks a failed then a passed attempt, unlocking the key and the certificate', async () => {
    show();
    fireEvent.click(await screen.findByTestId(`evaluer-${M.id}`));
    answer(3);
    await waitFor(() =>
      expect(screen.getByTestId('message-formation').textContent).toContain(
        'Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le sujet ou le guide et réessayez.',
      ),
    );
    expect(screen.getByTestId(`etat-formation-${M.id}`).textContent).toBe('À reprendre');
    expect(screen.queryByTestId(`certificat-${M.id}`)).toBeNull();
    expect(screen.queryByTestId('quiz-formation')).toBeNull();

    fireEvent.click(screen.getByTestId(`evaluer-${M.id}`));
    answer(4);
    await waitFor(() =>
      expect(screen.getByTestId('message-formation').textContent).toContain(
        `Évaluation réussie pour « ${M.nom} » : 16/20 (4/5 bonnes réponses). Certificat et corrigé officiels débloqués !`,
      ),
    );
    expect(screen.getByTestId(`etat-formation-${M.id}`).textContent).toBe('Réussi');
    expect(screen.getByTestId(`note-formation-${M.id}`).textContent).toBe('16/20');
    expect(screen.getByTestId(`corrige-pdf-${M.id}`)).toBeTruthy();
    expect(screen.getByTestId('progression-formation').textContent).toContain('1 module(s) réussi(s) sur 5');
    expect((await readLearnerResults(LEARNER)).get(M.id)).toMatchObject({ note: 16, etat: 'reussi' });
  });

  it('counts practice records per module and asks the shell to practise', async () => {
    await writeRecord(M.table, { patient_nom: 'Exercice' }, 'chef', true);
    await writeRecord(M.table, { patient_nom: 'Vrai patient' }, 'chef');
    const practise = show();
    await waitFor(() => expect(screen.getByTestId(`carte-formation-${M.id}`).textContent).toContain("Fiches d'entraînement créées : 1"));
    fireEvent.click(screen.getByTestId(`entrainer-${M.id}`));
    expect(practise).toHaveBeenCalledWith(M.id);
  });

  it('offers the diploma only once every module is passed', async () => {
    for (const m of MODULES.slice(1)) await storeResult(resultAfterAttempt(undefined, LEARNER, m.id, 20));
    await storeResult(resultAfterAttempt(undefined, LEARNER, M.id, 12));
    show();
    await screen.findByText('4 module(s) réussi(s) sur 5');
    expect(screen.queryByTestId('ouvrir-diplome-officiel')).toBeNull();
    cleanup();

    await storeResult(resultAfterAttempt(undefined, LEARNER, M.id, 16));
    show();
    expect(await screen.findByTestId('ouvrir-diplome-officiel')).toBeTruthy();
  });
});
