// A learner's results, one row per module in the training store; the best mark only grows.

import { getDatabase, putRow, TRAINING_STORE, todayFr } from '../core';
import { APP_SHORT_CODE } from '../app';
import { PASS_MARK } from './publisher';

export interface TrainingResult {
  id: string;
  apprenant_id: string;
  module_id: string;
  etat: 'reussi' | 'en_cours';
  note: number;
  date_reussite?: string;
  date_delivrance?: string;
  reference: string;
}

function lastFourDigits(nowMs: number): string {
  return String(Math.floor(nowMs)).slice(-4).padStart(4, '0');
}

export function certificateReference(moduleId: string, nowMs = Date.now()): string {
  return `CERT-${APP_SHORT_CODE}-${moduleId.toUpperCase()}-${lastFourDigits(nowMs)}`;
}

export function diplomaReference(nowMs = Date.now()): string {
  return `DIPL-${APP_SHORT_CODE}-${lastFourDigits(nowMs)}`;
}

export function resultId(learner: string, moduleId: string): string {
  return `${learner}::${moduleId}`;
}

export function isPassed(note: number | undefined): boolean {
  return typeof note === 'number' && note >= PASS_MARK;
}

/**
 * The row after an attempt: the best mark kept; the dates set by the first pass and the
 * reference set by the first attempt never change afterwards.
 */
export function resultAfterAttempt(
  previous: TrainingResult | undefined,
  learner: string,
  moduleId: string,
  mark: number,
  now: Date = new Date(),
): TrainingResult {
  const note = Math.max(previous?.note ?? 0, mark);
  const passed = isPassed(note);
  const dateReussite = previous?.date_reussite ?? (passed ? todayFr(now) : undefined);
  const dateDelivrance = previous?.date_delivrance ?? (passed ? dateReussite : undefined);
  return {
    id: resultId(learner, moduleId),
    apprenant_id: learner,
    module_id: moduleId,
    etat: passed ? 'reussi' : 'en_cours',
    note,
    ...(dateReussite ? { date_reussite: dateReussite } : {}),
    ...(dateDelivrance ? { date_delivrance: dateDelivrance } : {}),
    reference: previous?.reference || certificateReference(moduleId, now.getTime()),
  };
}

/** The learner's rows by module id. */
export async function readLearnerResults(learner: string): Promise<Map<string, TrainingResult>> {
  const db = await getDatabase();
  const rows = (await db.getAllFromIndex(TRAINING_STORE, 'apprenant_id', learner)) as TrainingResult[];
  return new Map(rows.map((row) => [row.module_id, row]));
}

export function storeResult(result: TrainingResult): Promise<void> {
  return putRow(TRAINING_STORE, result);
}
