import type { RecordValues } from './catalogueTypes';

/** Practice records are written in training mode and never leave the device's own lists. */
export function isPracticeRecord(record: RecordValues): boolean {
  return record.est_formation === true;
}

/** The records that count and travel: dashboards, reports, the team snapshot and exchange packages. */
export function withoutPracticeRecords<T extends RecordValues>(records: readonly T[]): T[] {
  return records.filter((record) => !isPracticeRecord(record));
}
