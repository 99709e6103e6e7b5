// CSV files of a module: semicolon-separated, UTF-8 with a byte-order mark,
// readable back into new records.

import {
  applyFormulas,
  csvEscape,
  csvSplitLine,
  readNumber,
  todayFr,
  type FieldSpec,
  type ModuleSchema,
  type RecordValues,
} from '../core';

const BOM = '\uFEFF';
export const CSV_EMPTY_MESSAGE = 'Le fichier CSV ne contient aucune donnée à importer.';
export const CSV_UNREADABLE_MESSAGE = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";

const FORMULA_START = /^'*[=+\-@\t\r]/;
const PLAIN_NUMBER = /^[+-]?\d+(?:[.,]\d+)?$/;

/**
 * A cell a spreadsheet would run as a formula gets a leading apostrophe; a
 * value that already begins with apostrophes before such a sign gets one
 * more, so reading the file back gives the stored value unchanged.
 */
export function neutraliseFormula(text: string): string {
  return FORMULA_START.test(text) && !PLAIN_NUMBER.test(text.trim()) ? `'${text}` : text;
}

export function restoreFormula(text: string): string {
  return text.startsWith("'") && FORMULA_START.test(text.slice(1)) && !PLAIN_NUMBER.test(text.slice(1).trim()) ? text.slice(1) : text;
}

// Reading trims a cell of the white space outside quotes: a cell with white
// space at an edge (a lone tab behind its apostrophe) is quoted to keep it.
function cell(value: unknown): string {
  const text = value == null ? '' : neutraliseFormula(String(value));
  return /^\s|\s$/.test(text) && !/[;"\r\n]/.test(text) ? `"${text}"` : csvEscape(text);
}

export function csvExportText(module: ModuleSchema, records: readonly RecordValues[]): string {
  const lines = [module.champs.map((f) => cell(f.libelle)).join(';')];
  for (const record of records) lines.push(module.champs.map((f) => cell(record[f.cle])).join(';'));
  return BOM + lines.join('\r\n');
}

export function csvFileName(module: ModuleSchema, today = todayFr()): string {
  return `${module.id}-${today.replace(/\//g, '-')}.csv`;
}

/**
 * Splits the text into lines at line feeds (a carriage return before one is
 * dropped), keeping a line feed that stands inside a quoted cell; blank lines
 * are dropped. An unclosed quote makes the file unreadable.
 */
export function csvLines(text: string): string[] {
  const lines: string[] = [];
  let line = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i]!;
    if (ch === '"') quoted = !quoted;
    if (ch === '\n' && !quoted) {
      lines.push(line.endsWith('\r') ? line.slice(0, -1) : line);
      line = '';
    } else {
      line += ch;
    }
  }
  if (quoted) throw new Error('guillemet non fermé');
  lines.push(line.endsWith('\r') ? line.slice(0, -1) : line);
  return lines.filter((l) => l.trim() !== '');
}

/** A number cell: empty reads 0, grouped thousands and a decimal comma are understood, anything else is unreadable. */
function numberOf(text: string): number | undefined {
  return text.trim() === '' ? 0 : readNumber(text.trim());
}

function unreadableMessage(row: number, field: FieldSpec, text: string): string {
  return `Montant illisible ligne ${row}, colonne « ${field.libelle} » : « ${text} ». Corrigez-le puis importez à nouveau.`;
}

export type CsvReading = { ok: true; records: RecordValues[] } | { ok: false; message: string };

/** The records a CSV text describes, without saving them. */
export function readCsvRecords(module: ModuleSchema, raw: string): CsvReading {
  let lines: string[];
  try {
    lines = csvLines(raw.startsWith(BOM) ? raw.slice(1) : raw);
  } catch {
    return { ok: false, message: CSV_UNREADABLE_MESSAGE };
  }
  if (lines.length < 2) return { ok: false, message: CSV_EMPTY_MESSAGE };
  const separator = lines[0]!.includes(';') ? ';' : ',';
  const headings = csvSplitLine(lines[0]!, separator).map((h) => h.toLowerCase());
  const fields = headings.map((h) => module.champs.find((f) => f.cle.toLowerCase() === h || f.libelle.toLowerCase() === h));
  let unreadable = '';
  const records = lines.slice(1).map((line, index) => {
    const cells = csvSplitLine(line, separator);
    const values: { [cle: string]: unknown } = { est_exemple: false };
    fields.forEach((field, i) => {
      if (!field || i >= cells.length) return;
      const text = restoreFormula(cells[i]!);
      if (field.type !== 'entier' && field.type !== 'montant') {
        values[field.cle] = text;
        return;
      }
      const n = numberOf(text);
      if (n === undefined) {
        // The heading is the file's first line: data rows start at line 2.
        unreadable ||= unreadableMessage(index + 2, field, text);
        return;
      }
      values[field.cle] = n;
    });
    const computed = applyFormulas(module, values);
    const filled: { [cle: string]: unknown } = { ...computed };
    for (const field of module.champs) {
      const value = filled[field.cle];
      if (field.auto && (value == null || value === '')) filled[field.cle] = field.auto();
    }
    return filled;
  });
  if (unreadable) return { ok: false, message: unreadable };
  return { ok: true, records };
}

/** Decodes a file's bytes as UTF-8; other encodings are refused rather than misread. */
export function decodeCsvBytes(bytes: ArrayBuffer): string | undefined {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return undefined;
  }
}
