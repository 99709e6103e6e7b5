import { describe, expect, it } from 'vitest';
import { moduleById, type RecordValues } from '../core';
import {
  csvExportText,
  csvFileName,
  decodeCsvBytes,
  neutraliseFormula,
  readCsvRecords,
  restoreFormula,
} from './csv';
import { summaryLabel, whatsAppSummary } from './whatsapp';

const EMPTY = 'Le fichier CSV ne contient aucune donnée à importer.';
const UNREADABLE = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";

const consultations = moduleById('module1')!;

// An independent reader, as a spreadsheet reads the file: whole-file state
// machine over quotes, CRLF row ends, semicolons.
function spreadsheetRead(text: string): string[][] {
  expect(text.charCodeAt(0)).toBe(0xfeff);
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  for (let i = 1; i < text.length; i++) {
    const ch = text[i]!;
    if (quoted) {
      if (ch === '"' && text[i + 1] === '"') {
        cell += '"';
        i++;
      } else if (ch === '"') quoted = false;
      else cell += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ';') {
      row.push(cell);
      cell = '';
    } else if (ch === '\r' && text[i + 1] === '\n') {
      row.push(cell);
      rows.push(row);
      row = [];
      cell = '';
      i++;
    } else cell += ch;
  }
  row.push(cell);
  rows.push(row);
  return rows;
}

const tricky: RecordValues = {
  id: 'x1',
  code_soin: 'CON-2026-0001',
  date_soin: '29/11/2026',
  patient_nom: 'Mbemba; "Jo"',
  age_patient: 7,
  motif_acte: '\t',
  soignant_nom: '=HYPERLINK("http://x")',
  montant_attendu: 2500,
  montant_verse: -500,
  reste_a_payer: 3000,
  statut: 'Traité',
  observations: 'Ligne 1\r\nLigne 2\n@SUM(A1)',
};

describe('CSV export', () => {
  it('writes every field label then stored values, readable by a spreadsheet, formulas neutralised', () => {
    const text = csvExportText(consultations, [tricky]);
    expect(text.endsWith('\r\n')).toBe(false);
    const rows = spreadsheetRead(text);
    expect(rows[0]).toEqual(consultations.champs.map((f) => f.libelle));
    const byKey = Object.fromEntries(consultations.champs.map((f, i) => [f.cle, rows[1]![i]]));
    expect(byKey).toMatchObject({
      patient_nom: 'Mbemba; "Jo"',
      soignant_nom: `'=HYPERLINK("http://x")`,
      montant_verse: '-500',
      observations: 'Ligne 1\r\nLigne 2\n@SUM(A1)',
    });
    expect(csvFileName(consultations, '29/11/2026')).toBe('module1-29-11-2026.csv');
  });

  it.each([
    ['=1+1', "'=1+1"],
    ['+33 6 00', "'+33 6 00"],
    ['-500', '-500'],
    ['-', "'-"],
    ['@cmd', "'@cmd"],
    ['\tx', "'\tx"],
    ["'=x", "''=x"],
    ["'abc", "'abc"],
    ['Nom', 'Nom'],
  ])('neutralise %j → %j and back', (stored, written) => {
    expect(neutraliseFormula(stored)).toBe(written);
    expect(restoreFormula(written)).toBe(stored);
  });
});

describe('CSV import', () => {
  it('export then import gives new records with the same stored values', () => {
    const reading = readCsvRecords(consultations, csvExportText(consultations, [tricky]));
    expect(reading.ok).toBe(true);
    if (!reading.ok) return;
    const [record] = reading.records;
    expect(record).not.toHaveProperty('id');
    for (const field of consultations.champs) expect(record![field.cle]).toEqual(tricky[field.cle]);
    expect(record!.est_exemple).toBe(false);
  });

  it('reads upper-case labels like keys, ignores unknown columns, fills references and empty amounts', () => {
    const text = 'CODE_SOIN,NOM DU PATIENT,Colonne inconnue,montant_verse,montant_attendu\r\n, Awa ,zzz,"1 500,5",\n';
    const reading = readCsvRecords(consultations, text);
    expect(reading.ok).toBe(true);
    if (!reading.ok) return;
    const [record] = reading.records;
    expect(record!.patient_nom).toBe('Awa');
    expect(record!.montant_verse).toBe(1500.5);
    expect(record!.montant_attendu).toBe(0);
    expect(record!.reste_a_payer).toBe(0);
    expect(String(record!.code_soin)).toMatch(/^CON-\d{4}-\d{4}$/);
    expect(record).not.toHaveProperty('Colonne inconnue');
  });

  it.each([
    ['empty file', '', EMPTY],
    ['heading only', '\uFEFFcode_soin;patient_nom\r\n\r\n', EMPTY],
    ['broken quote', 'code_soin;notes\r\nA;"pas fermé\r\n', UNREADABLE],
  ])('%s', (_name, text, message) => expect(readCsvRecords(consultations, text)).toEqual({ ok: false, message }));

  it('reads a data row with fewer cells than headings, the missing cells empty', () => {
    const reading = readCsvRecords(consultations, 'code_soin;patient_nom;montant_verse;notes\r\nA-1;Awa\r\nB-2\r\n');
    expect(reading.ok).toBe(true);
    if (!reading.ok) return;
    expect(reading.records.map((r) => [r.code_soin, r.patient_nom ?? '', r.montant_verse ?? 0])).toEqual([
      ['A-1', 'Awa', 0],
      ['B-2', '', 0],
    ]);
  });

  it.each([
    ['grouped by spaces', '1 500 000', 1500000],
    ['grouped by no-break spaces', '1\u00a0500\u00a0000', 1500000],
    ['grouped by narrow no-break spaces', '1\u202f500\u202f000', 1500000],
    ['with a decimal comma', '2 500,5', 2500.5],
  ])('reads an amount %s', (_name, cell, amount) => {
    const reading = readCsvRecords(consultations, `code_soin;montant_verse\r\nA-1;"${cell}"\r\n`);
    expect(reading.ok && reading.records[0]!.montant_verse).toBe(amount);
  });

  it.each([
    ['with its currency', '1 500 FCFA'],
    ['in words', 'mille'],
    ['with two commas', '1,5,0'],
  ])('refuses an amount %s, naming the row and the column, instead of reading 0', (_name, cell) => {
    expect(readCsvRecords(consultations, `code_soin;montant_verse\r\nA-1;1000\r\nB-2;${cell}\r\n`)).toEqual({
      ok: false,
      message: `Montant illisible ligne 3, colonne « ${consultations.champs.find((f) => f.cle === 'montant_verse')!.libelle} » : « ${cell} ». Corrigez-le puis importez à nouveau.`,
    });
  });

  it('refuses a Latin-1 file instead of misreading it', () => {
    const latin1 = new Uint8Array([0x6e, 0x6f, 0x6d, 0x0a, 0xc9, 0x6c, 0xe8, 0x76, 0x65]);
    expect(decodeCsvBytes(latin1.buffer)).toBeUndefined();
    expect(decodeCsvBytes(new TextEncoder().encode('nom\nÉlève').buffer)).toBe('nom\nÉlève');
  });
});

describe('WhatsApp summary', () => {
  it('lists amount fields and filled fields with short labels', () => {
    const text = whatsAppSummary(consultations, { code_soin: 'CON-1', age_patient: 7, patient_nom: '  ', montant_verse: 1500 }, 'Centre Espoir', 'FCFA');
    expect(text.split('\n')).toEqual([
      '*Centre Espoir — Consultation infirmière*',
      '- N° ticket soin : CON-1',
      '- Âge : 7',
      '- Tarif soin : 0 FCFA',
      '- Montant payé : 1 500 FCFA',
      '- Reste dû : 0 FCFA',
    ]);
  });

  it.each([
    ['Âge (ans)', 'Âge'],
    ['Montant  total (FCFA) des', 'Montant total'],
    ['(seul)', '(seul)'],
  ])('%j → %j', (label, short) => expect(summaryLabel(label)).toBe(short));
});
