import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import { MODULES, type ModuleSchema } from '../core';
import { resetDatabase } from '../core/testSupport';
import { markQuiz, quizQuestions } from './quiz';
import { certificateReference, diplomaReference, readLearnerResults, resultAfterAttempt, resultId, storeResult } from './results';
import { buildTitlePrintHtml } from './titleHtml';
import { buildTrainingTitle } from './titlePdf';
import type { TrainingTitle } from './titleModel';

const right = (module: ModuleSchema) => quizQuestions(module).map((q) => q.options[q.bonneIndex]);

describe('quizQuestions', () => {
  it.each(MODULES.map((m) => [m.id, m] as const))('draws the five questions of %s from its catalogue entry', (_, module) => {
    const questions = quizQuestions(module);
    const firstRequired = module.champs.find((f) => f.obligatoire)!;
    expect(questions.map((q) => q.id)).toEqual(['q1', 'q2', 'q3', 'q4', 'q5']);
    expect(questions.every((q) => q.options.length === 3 && q.bonneIndex >= 0 && q.bonneIndex < 3)).toBe(true);
    expect(right(module).slice(0, 3)).toEqual([module.objetCentral, firstRequired.libelle, module.documents[0]!.nom]);
    expect(questions[0]!.enonce).toBe(`Quel objet métier principal gère le module « ${module.nom} » ?`);
  });

  it('falls back to the first field, then "Référence", and to a document named after the module', () => {
    const base = MODULES[0]!;
    const noneRequired = { ...base, champs: base.champs.map((f) => ({ ...f, obligatoire: false })), documents: [] };
    expect(right(noneRequired).slice(1, 3)).toEqual([base.champs[0]!.libelle, `Document ${base.nom} A4`]);
    expect(right({ ...base, champs: [] })[1]).toBe('Référence');
  });
});

describe('marking', () => {
  const questions = quizQuestions(MODULES[0]!);
  const answers = (rightCount: number) =>
    Object.fromEntries(questions.map((q, i) => [q.id, i < rightCount ? q.bonneIndex : (q.bonneIndex + 1) % 3]));

  it.each([
    [0, 0, false],
    [3, 12, false],
    [4, 16, true],
    [5, 20, true],
  ])('%i right answers give %i/20 (passed: %s)', (count, mark, passed) => {
    expect(markQuiz(questions, answers(count))).toEqual({ complete: true, right: count, mark, passed });
  });

  it('refuses an evaluation with an unanswered question', () => {
    const four = answers(5);
    delete four.q3;
    expect(markQuiz(questions, four)).toEqual({ complete: false });
  });
});

describe('results', () => {
  const first = new Date(2026, 2, 3, 10, 0, 0, 1234);
  const later = new Date(2026, 2, 9, 10, 0, 0, 9876);

  it('keeps the best mark, the first pass dates and the reference of the first attempt', () => {
    const failed = resultAfterAttempt(undefined, 'Awa Loemba', 'module1', 12, first);
    expect(failed).toMatchObject({ id: 'Awa Loemba::module1', etat: 'en_cours', note: 12 });
    expect(failed.date_reussite).toBeUndefined();
    expect(failed.reference).toBe(certificateReference('module1', first.getTime()));

    const passed = resultAfterAttempt(failed, 'Awa Loemba', 'module1', 16, later);
    expect(passed).toMatchObject({ etat: 'reussi', note: 16, date_reussite: '09/03/2026', date_delivrance: '09/03/2026' });
    expect(passed.reference).toBe(failed.reference);

    const weaker = resultAfterAttempt(passed, 'Awa Loemba', 'module1', 8, new Date(2026, 4, 1));
    expect(weaker).toEqual(passed);
  });

  it('writes references from the short code, the module and the last four digits of the time', () => {
    expect(certificateReference('module3', 1767225601234)).toBe('CERT-CSC-MODULE3-1234');
    expect(certificateReference('module3', 1767225600007)).toBe('CERT-CSC-MODULE3-0007');
    expect(diplomaReference(1767225605678)).toBe('DIPL-CSC-5678');
  });

  describe('in the training store', () => {
    beforeEach(resetDatabase);

    it('keeps one row per learner and module, shared by accounts of the same full name', async () => {
      await storeResult(resultAfterAttempt(undefined, 'Awa Loemba', 'module1', 12));
      await storeResult(resultAfterAttempt(undefined, 'Awa Loemba', 'module1', 16));
      await storeResult(resultAfterAttempt(undefined, 'Paul Itoua', 'module1', 20));

      const rows = await readLearnerResults('Awa Loemba');
      expect([...rows.keys()]).toEqual(['module1']);
      expect(rows.get('module1')).toMatchObject({ id: resultId('Awa Loemba', 'module1'), note: 16 });
    });
  });
});

describe('titles', () => {
  const images = { logo: 'data:image/png;base64,AAAA', signature: 'data:image/png;base64,BBBB', cachet: 'data:image/png;base64,CCCC' };
  const certificate: TrainingTitle = {
    typeTitre: 'certificat',
    apprenant: 'Awa <script>alert(1)</script> Loemba',
    moduleNom: 'Consultations & soins',
    note: 16,
    dateReussite: '09/03/2026',
    dateDelivrance: '09/03/2026',
    reference: 'CERT-CSC-MODULE1-9876',
  };
  const texts = (node: unknown): string[] =>
    node === null || typeof node !== 'object'
      ? typeof node === 'string' ? [node] : []
      : Object.entries(node as object).flatMap(([k, v]) => (k === 'text' && typeof v === 'string' ? [v] : texts(v)));

  it.each([
    ['portrait', 523],
    ['landscape', 770],
  ] as const)('lays a %s certificate across %i points with the learner, module, mark and reference', (orientation, width) => {
    const definition = buildTrainingTitle({ ...certificate, orientation }, images) as { pageOrientation: string; content: { canvas?: { w?: number; x2?: number }[] }[] };
    expect(definition.pageOrientation).toBe(orientation);
    const [blue, gold] = definition.content[0]!.canvas!;
    expect(blue!.w! + gold!.w!).toBe(width);
    expect(blue!.w).toBe(Math.round(width * 0.74));
    const all = texts(definition).join('\n');
    expect(all).toContain('CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE');
    expect(all).toContain(certificate.apprenant);
    expect(all).toContain('avec la note vérifiée de 16/20 (seuil requis : 14/20).');
    expect(all).toContain('Réf. : CERT-CSC-MODULE1-9876');
    expect(all).toContain('Consultations & soins — Note 16/20');
  });

  it('prints the learner as text, never as markup', () => {
    const html = buildTitlePrintHtml(certificate, images);
    expect(html).not.toContain('<script>alert(1)</script>');
    expect(html).toContain('Awa &lt;script&gt;alert(1)&lt;/script&gt; Loemba');
    expect(html).toContain('avec la note vérifiée de 16/20.</p>');
  });

  it('states the whole course on the diploma', () => {
    const diploma: TrainingTitle = { ...certificate, typeTitre: 'diplome', apprenant: 'Paul Itoua', reference: 'DIPL-CSC-0042' };
    const all = texts(buildTrainingTitle(diploma, images)).join('\n');
    expect(all).toContain('DIPLÔME OFFICIEL KUVELA DE FIN DE FORMATION');
    expect(all).toContain('Intégralité des 5 modules métier');
    expect(all).not.toContain('Module validé');
  });
});
