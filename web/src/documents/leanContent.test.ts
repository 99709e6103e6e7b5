import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { defaultProfile } from '../app';
import { StateTracker } from './leanContent';
import { buildPdfDefinition } from './pdfDefinition';
import type { DocumentOptions } from './types';

const STATES = {
  Gs1: { data: { Type: 'ExtGState', ca: 1 } },
  Gs2: { data: { Type: 'ExtGState', ca: 1, CA: 1 } },
  Gs3: { data: { Type: 'ExtGState', CA: 0.5 } },
  Gs4: { data: { Type: 'ExtGState', LW: 2 } },
};

/** The operators a page's content keeps out of those it is given. */
function kept(operators: string[]): string[] {
  const tracker = new StateTracker();
  return operators.filter((op) => tracker.admit(op, STATES));
}

describe('repeated state operators', () => {
  it.each([
    ['a repeated line width, join, cap and dash', ['1 w', '[] 0 d', '0 j', '1 w', '[] 0 d', '0 j', '0.65 w'], ['1 w', '[] 0 d', '0 j', '0.65 w']],
    ['path and painting operators, always', ['0 0 m', '5 0 l', 'S', '0 0 m', '5 0 l', 'S', 'f'], ['0 0 m', '5 0 l', 'S', '0 0 m', '5 0 l', 'S', 'f']],
    ['the same colour space and colour', ['/DeviceRGB CS', '0.5 0.6 0.7 SCN', '/DeviceRGB CS', '0.5 0.6 0.7 SCN'], ['/DeviceRGB CS', '0.5 0.6 0.7 SCN']],
    ['fill and stroke colours apart', ['/DeviceRGB cs', '1 0 0 scn', '/DeviceRGB CS', '1 0 0 SCN', '1 0 0 scn'], ['/DeviceRGB cs', '1 0 0 scn', '/DeviceRGB CS', '1 0 0 SCN']],
    ['a colour after its space is set again (which resets it)', ['/DeviceRGB cs', '1 0 0 scn', '/DeviceGray cs', '/DeviceRGB cs', '1 0 0 scn'], ['/DeviceRGB cs', '1 0 0 scn', '/DeviceGray cs', '/DeviceRGB cs', '1 0 0 scn']],
    ['a space after a device colour set another one', ['/DeviceRGB cs', '1 0 0 scn', '0 g', '/DeviceRGB cs', '1 0 0 scn'], ['/DeviceRGB cs', '1 0 0 scn', '0 g', '/DeviceRGB cs', '1 0 0 scn']],
    ['what a saved level inherits, and what it changed after the restore', ['1 w', 'q', '1 w', '2 w', 'Q', '1 w', '2 w'], ['1 w', 'q', '2 w', 'Q', '2 w']],
    ['opacities already in force', ['/Gs1 gs', '/Gs2 gs', '/Gs1 gs', '/Gs3 gs', '/Gs2 gs'], ['/Gs1 gs', '/Gs2 gs', '/Gs3 gs', '/Gs2 gs']],
    ['nothing known after a graphics state that sets more than opacity', ['1 w', '/Gs1 gs', '/Gs4 gs', '1 w', '/Gs1 gs'], ['1 w', '/Gs1 gs', '/Gs4 gs', '1 w', '/Gs1 gs']],
    ['nothing skipped once a restore has no save', ['1 w', 'Q', '1 w', '1 w'], ['1 w', 'Q', '1 w', '1 w']],
    ['nothing skipped after several operators in one piece', ['1 w', 'q\n2 w', 'Q', '1 w', '1 w'], ['1 w', 'q\n2 w', 'Q', '1 w', '1 w']],
  ])('writes only what changes the state: %s', (_, given, expected) => {
    expect(kept(given)).toEqual(expected);
  });
});

const folder = mkdtempSync(path.join(tmpdir(), 'kuvela-lean-'));
afterAll(() => rmSync(folder, { recursive: true }));

// A 4 × 4 picture, for the logo, signature and stamp.
const PICTURE = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEklEQVR4nGNgYPjPgAGYGBgYAGBrAQGFiEi1AAAAAElFTkSuQmCC';

// Every kind of block: framed pairs, a striped table with totals, framed
// sections with points and a table, the amount in words and pictures.
const everything: DocumentOptions = {
  titre: 'Mouvement caisse',
  sousTitre: 'Caisse — Document officiel',
  reference: 'CSC-2026-0042',
  dateDocument: '29/11/2026',
  structure: {
    ...defaultProfile(),
    niveaux: ['District sanitaire Nord'],
    afficherLogo: true,
    logoDataUrl: PICTURE,
    apposerSignature: true,
    signatureDataUrl: PICTURE,
    apposerCachet: true,
    cachetDataUrl: PICTURE,
    signataireNom: 'Kala',
  },
  orientation: 'portrait',
  pairesFiche: [
    { libelle: 'Patient', valeur: 'Mabiala', estMontant: false, pleineLargeur: false },
    { libelle: 'Montant', valeur: '22 000 FCFA', estMontant: true, pleineLargeur: false },
    { libelle: 'Observations', valeur: 'Constantes prises, traitement remis, revoir dans huit jours.', estMontant: false, pleineLargeur: true },
  ],
  entetes: ['Code', 'Patient', 'Montant'],
  lignes: Array.from({ length: 45 }, (_, i) => [`CON-${i}`, `Patient ${i} Mabiala`, `${i * 250} FCFA`]),
  ligneTotaux: ['TOTAL (45)', '', '247 500 FCFA'],
  alignements: ['center', 'left', 'right'],
  alignementsCellules: Array.from({ length: 45 }, (_, i) => [{}, i % 3 === 0 ? { v: 'top', pad: 'confort' } : {}, {}]),
  sections: [
    { titre: 'Conditions', paragraphes: ['Paiement reçu.'], points: ['Premier point', 'Second point'], encadre: 'juridique' },
    { titre: 'Détail', paragraphes: ['Voir ci-dessous.'], tableau: { entetes: ['A', 'B'], lignes: [['1', '2'], ['3', '4'], ['5', '6']] }, encadre: 'simple' },
  ],
  mentionSommeEnLettres: 'Vingt-deux mille francs CFA',
  signable: true,
};

/** Writes the PDF and answers its text, its pixels page by page and its uncompressed size. */
function read(bytes: Uint8Array, name: string): { text: string; pages: Buffer[]; contentBytes: number } {
  const file = path.join(folder, `${name}.pdf`);
  writeFileSync(file, bytes);
  execFileSync('qpdf', ['--check', file]);
  execFileSync('qpdf', ['--qdf', '--object-streams=disable', file, `${file}.qdf`]);
  execFileSync('pdftoppm', ['-png', '-r', '72', file, path.join(folder, name)]);
  const count = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))![1]);
  const pages = Array.from({ length: count }, (_, i) => readFileSync(path.join(folder, `${name}-${i + 1}.png`)));
  return { text: execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }), pages, contentBytes: readFileSync(`${file}.qdf`).length };
}

describe('lean content', () => {
  it('draws every page as the writer alone does, with far fewer operators', async () => {
    // The writer alone first: loading the generator makes every later document lean.
    const pdfmake = (await import('pdfmake/build/pdfmake')).default as unknown as {
      addVirtualFileSystem(vfs: object): void;
      setFonts(fonts: object): void;
      createPdf(definition: object): { getBase64(): Promise<string> };
    };
    const vfs = (await import('pdfmake/build/vfs_fonts')).default as unknown as { [file: string]: string };
    const { robotoFamily, renderPdfBase64 } = await import('./generator');
    pdfmake.addVirtualFileSystem(vfs);
    pdfmake.setFonts({ Roboto: robotoFamily(vfs) });
    const definition = () => buildPdfDefinition(everything);
    const plain = read(Buffer.from(await pdfmake.createPdf(definition()).getBase64(), 'base64'), 'plain');

    const lean = read(Buffer.from(await renderPdfBase64(definition()), 'base64'), 'lean');
    expect(lean.text).toBe(plain.text);
    expect(lean.text).toContain('Vingt-deux mille francs CFA');
    expect(lean.pages.length).toBe(plain.pages.length);
    expect(lean.pages.length).toBeGreaterThan(1);
    lean.pages.forEach((page, i) => expect(page.equals(plain.pages[i]!), `page ${i + 1}`).toBe(true));
    expect(lean.contentBytes).toBeLessThan(plain.contentBytes * 0.75);
  }, 120000);
});
