// The workspace's CSV buttons: export of the displayed list, import into new records.

import { saveLocalFile, textToBase64 } from '../bridge';
import type { ModuleSchema, RecordValues } from '../core';
import { CSV_UNREADABLE_MESSAGE, csvExportText, csvFileName, decodeCsvBytes, readCsvRecords } from './csv';
import { saveRecord, type WriteTarget } from './writePath';

export const CSV_READER_REFUSED = 'Rôle Lecteur : import CSV refusé.';
const PROGRESS_EVERY = 25;

export async function exportCsv(module: ModuleSchema, displayed: readonly RecordValues[]): Promise<string> {
  const saved = await saveLocalFile(csvFileName(module), 'text/csv;charset=utf-8', textToBase64(csvExportText(module, displayed)), false);
  return saved.ok ? `${displayed.length} ligne(s) CSV exportée(s). ${saved.message}` : saved.message;
}

export interface CsvImportContext {
  module: ModuleSchema;
  target: WriteTarget;
  /** On the main device a store failure stops the import; a collaborator's refused rows are skipped. */
  stopOnRefusal: boolean;
  onProgress(text: string): void;
}

/** Imports the file row by row; rows saved before an error stay. Answers the message to show. */
export async function importCsv(file: Blob, context: CsvImportContext): Promise<{ saved: number; message: string }> {
  let saved = 0;
  const failed = () => ({ saved, message: CSV_UNREADABLE_MESSAGE });
  let text: string | undefined;
  try {
    text = decodeCsvBytes(await file.arrayBuffer());
  } catch {
    return failed();
  }
  if (text === undefined) return failed();
  const reading = readCsvRecords(context.module, text);
  if (!reading.ok) return { saved, message: reading.message };
  const total = reading.records.length;
  for (const [i, record] of reading.records.entries()) {
    const outcome = await saveRecord(context.target, record);
    if (outcome.ok) saved += 1;
    else if (context.stopOnRefusal) return failed();
    if ((i + 1) % PROGRESS_EVERY === 0 && i + 1 < total) context.onProgress(`Import CSV en cours : ${i + 1} / ${total} ligne(s)…`);
  }
  return { saved, message: `${saved} ligne(s) importée(s) depuis le fichier CSV.` };
}
