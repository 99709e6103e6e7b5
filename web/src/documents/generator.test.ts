import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it, vi } from 'vitest';
import { defaultProfile } from '../app';
import { buildPdfDefinition } from './pdfDefinition';
import type { DocumentOptions } from './types';

const folder = mkdtempSync(path.join(tmpdir(), 'kuvela-faces-'));
afterAll(() => rmSync(folder, { recursive: true }));

const list: DocumentOptions = {
  titre: 'État — Consultations',
  dateDocument: '29/11/2026',
  structure: { ...defaultProfile(), signataireNom: 'Kala' },
  orientation: 'landscape',
  entetes: ['N° ticket', 'Patient', 'Montant'],
  lignes: Array.from({ length: 60 }, (_, i) => [`CON-${i}`, `Patient ${i} Mabiala — àéèçÔ`, `${i * 250} FCFA`]),
  ligneTotaux: ['TOTAL (60)', '', '442 500 FCFA'],
  alignements: ['center', 'left', 'right'],
  signable: true,
};

/** Writes the PDF and answers its text and the pixels of every page. */
function read(base64: string, name: string): { text: string; pages: Buffer[] } {
  const file = path.join(folder, `${name}.pdf`);
  writeFileSync(file, Buffer.from(base64, 'base64'));
  execFileSync('pdftoppm', ['-png', '-r', '50', file, path.join(folder, name)]);
  const count = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))![1]);
  const pages = Array.from({ length: count }, (_, i) => readFileSync(path.join(folder, `${name}-${i + 1}.png`)));
  return { text: execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }), pages };
}

describe('fonts parsed once', () => {
  it('reuses the faces and the words they shaped, and a later document comes out as from the font files', async () => {
    const generator = await import('./generator');
    expect(generator.parsedFaceCount()).toBe(0);
    const first = read(await generator.renderPdfBase64(buildPdfDefinition(list)), 'first');
    expect(first.text).toContain('Patient 59 Mabiala — àéèçÔ');
    // The regular face for the cells and the bold one for headers and totals.
    expect(generator.parsedFaceCount()).toBeGreaterThanOrEqual(2);

    // The kept faces shape the words of the next document once; the one after shapes none and draws the same pages.
    read(await generator.renderPdfBase64(buildPdfDefinition(list)), 'second');
    const shaped = generator.shapedWordCount();
    expect(shaped).toBeGreaterThan(60);
    const third = read(await generator.renderPdfBase64(buildPdfDefinition(list)), 'third');
    expect(generator.shapedWordCount()).toBe(shaped);
    expect(third.text).toBe(first.text);
    third.pages.forEach((page, i) => expect(page.equals(first.pages[i]!), `page ${i + 1}`).toBe(true));

    // Glyphs the first document did not use, drawn with the reused faces, then by a fresh generator.
    const later = buildPdfDefinition({ ...list, lignes: [['ÀÉÎ-7', 'Œuvre « Zoé » ß €', '9 876 FCFA']], ligneTotaux: ['TOTAL (1)', '', '9 876 FCFA'] });
    const reused = read(await generator.renderPdfBase64(later), 'reused');
    vi.resetModules();
    const fresh = await import('./generator');
    expect(fresh.parsedFaceCount()).toBe(0);
    const parsed = read(await fresh.renderPdfBase64(later), 'parsed');
    expect(reused.text).toContain('Œuvre « Zoé » ß €');
    expect(reused.text).toBe(parsed.text);
    expect(reused.pages.length).toBe(parsed.pages.length);
    reused.pages.forEach((page, i) => expect(page.equals(parsed.pages[i]!), `page ${i + 1}`).toBe(true));
  }, 120000);
});

describe('cells on one line', () => {
  it('lays out the cells that hold on one line as one piece, drawn as word by word, and still wraps a long one', async () => {
    const { renderPdfBase64, textWidth, loadPdfGenerator } = await import('./generator');
    await loadPdfGenerator();
    const observation = `${'Constantes prises, traitement remis, revoir dans huit jours. '.repeat(5)}Fin.`;
    const table: DocumentOptions = {
      ...list,
      entetes: ['N° ticket', 'Patient', 'Observations', 'Montant'],
      lignes: list.lignes.map((row, i) => [row[0]!, row[1]!, i === 7 ? observation : 'Revoir J+8', row[2]!]),
      ligneTotaux: ['TOTAL (60)', '', '', '442 500 FCFA'],
      alignements: ['center', 'left', 'left', 'right'],
    };
    const measured = buildPdfDefinition(table, textWidth);
    const body = (measured.content as { table?: { headerRows?: number; body: { text: string; noWrap?: boolean }[][] } }[]).find((n) => n.table?.headerRows)!.table!.body;
    expect(body[1]!.every((cell) => cell.noWrap)).toBe(true);
    expect(body[8]![2]!.noWrap).toBeUndefined();

    const pieces = read(await renderPdfBase64(measured), 'pieces');
    const words = read(await renderPdfBase64(buildPdfDefinition(table)), 'words');
    expect(pieces.text).toBe(words.text);
    // The long cell wraps over several lines, beside the other columns, and keeps every word.
    expect(pieces.text.match(/huit jours\./g)).toHaveLength(5);
    expect(pieces.text).toContain('Fin.');
    expect(pieces.pages.length).toBe(words.pages.length);
    pieces.pages.forEach((page, i) => expect(page.equals(words.pages[i]!), `page ${i + 1}`).toBe(true));
  }, 120000);
});
