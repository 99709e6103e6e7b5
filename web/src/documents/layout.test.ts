import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import { MODULES } from '../core';
import { defaultProfile } from '../app';
import { formatName, ORIENTATION_KEY, readOrientationPrefs, resetOrientationPrefs, saveOrientation } from './geometry';
import { HANDWRITTEN_ROW_CSS, pairRows, pdfTableFontSize, pdfTablePadding, verticalSpace } from './layoutRules';
import { blankFormOptions } from './moduleDocuments';
import { renderPdfBase64 } from './generator';
import { buildPdfDefinition, wordBreakFor } from './pdfDefinition';
import { buildPrintHtml, escapeHtml } from './printHtml';
import type { DocumentOptions, FieldPair } from './types';
import { fitScale, stepScale, viewerPages, zoomPercent } from './viewerModel';

const pair = (libelle: string, pleineLargeur = false): FieldPair => ({ libelle, valeur: libelle.toLowerCase(), estMontant: false, pleineLargeur });

function doc(change: Partial<DocumentOptions> = {}): DocumentOptions {
  return { titre: 'État — Essai', dateDocument: '29/11/2026', structure: defaultProfile(), entetes: [], lignes: [], signable: true, ...change };
}

// Collects every text of a PDF description, in order.
function texts(node: unknown): string[] {
  if (typeof node === 'string') return [node];
  if (Array.isArray(node)) return node.flatMap(texts);
  if (node && typeof node === 'object') {
    const o = node as { [k: string]: unknown };
    return ['text', 'stack', 'columns', 'table', 'body', 'ul', 'content'].flatMap((k) => (k in o ? texts(o[k]) : []));
  }
  return [];
}

describe('orientation preferences', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['nothing stored', null, { fiche: 'portrait', liste: 'landscape', vierge: 'landscape', derniere: 'portrait' }],
    ['unreadable', '{oops', { fiche: 'portrait', liste: 'landscape' }],
    ['wrong values keep the defaults', JSON.stringify({ fiche: 'paysage', liste: 'portrait' }), { fiche: 'portrait', liste: 'portrait' }],
  ])('%s', (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(ORIENTATION_KEY, stored);
    expect(readOrientationPrefs()).toMatchObject(expected);
  });

  it('stores the kind and the last choice, and resets to the recommended values', () => {
    saveOrientation('fiche', 'landscape');
    expect(readOrientationPrefs()).toMatchObject({ fiche: 'landscape', liste: 'landscape', derniere: 'landscape' });
    expect(resetOrientationPrefs().fiche).toBe('portrait');
    expect(localStorage.getItem(ORIENTATION_KEY)).toBeNull();
  });
});

describe('record-sheet rows', () => {
  it.each([
    ['A, B full, C, D in portrait', [pair('A'), pair('B', true), pair('C'), pair('D')], 2, [['A', null], 'B', ['C', 'D']]],
    ['five pairs in landscape', ['A', 'B', 'C', 'D', 'E'].map((l) => pair(l)), 3, [['A', 'B', 'C'], ['D', 'E', null]]],
  ])('%s', (_name, pairs, perRow, expected) => {
    const shape = pairRows(pairs, perRow).map((row) => ('full' in row ? row.full.libelle : row.items.map((p) => p?.libelle ?? null)));
    expect(shape).toEqual(expected);
  });
});

describe('table presets', () => {
  it.each([
    [6, 'portrait', 8.2],
    [5, 'portrait', 9],
    [9, 'landscape', 8],
    [7, 'landscape', 8.5],
  ] as const)('%i columns in %s set at %f pt', (columns, orientation, size) => {
    expect(pdfTableFontSize(columns, orientation)).toBe(size);
  });

  it.each([
    ['compact', 'portrait', 3.5],
    ['compact', 'landscape', 3.5],
    ['normal', 'portrait', 4.5],
    ['normal', 'landscape', 5],
    ['unknown', 'landscape', 5],
    ['confort', 'portrait', 7],
  ] as const)('%s in %s pads %f pt horizontally', (preset, orientation, h) => {
    expect(pdfTablePadding(preset, orientation).h).toBe(h);
  });

  it.each([
    [{ v: 'top', pad: 'compact' }, { above: 0, below: 3 }],
    [{ v: 'bottom' }, { above: 5, below: 0 }],
    [{ pad: 'confort' }, { above: 4, below: 4 }],
    [{}, { above: 0, below: 0 }],
  ] as const)('vertical placement %j', (alignment, space) => {
    expect(verticalSpace(alignment)).toEqual(space);
  });
});

describe('buildPdfDefinition', () => {
  it('lays out an A4 landscape list with repeated header, unbroken rows and a footer with the page count', () => {
    const d = buildPdfDefinition(
      doc({ orientation: 'landscape', reference: 'REF-1', entetes: Array(9).fill('C'), lignes: [Array(9).fill('x')], ligneTotaux: ['TOTAL (1)'] }),
    );
    expect(d).toMatchObject({ pageSize: 'A4', pageOrientation: 'landscape', pageMargins: [28, 28, 28, 42] });
    const content = d.content as { [k: string]: unknown }[];
    const stripe = content[0]!.canvas as { w: number }[];
    expect(stripe.map((r) => r.w)).toEqual([582, 204]);
    const table = content.find((n) => 'table' in n && (n.table as { headerRows?: number }).headerRows === 1)!;
    expect(table).toMatchObject({ fontSize: 8, table: { dontBreakRows: true, widths: Array(9).fill('*') } });
    const footer = (d.footer as (i: number, n: number) => unknown)(2, 5);
    expect(texts(footer)).toContain('A4 Paysage · Page 2 sur 5');
    expect(texts(content)).toEqual(expect.arrayContaining(['ÉTAT — ESSAI', 'Réf. : REF-1', 'Date : 29/11/2026', 'TOTAL (1)']));
  });

  it.each([
    ['no images: hand signature space', {}, ['Signature et cachet'], ['Signature importée']],
    ['signature asked but absent', { apposerSignature: true }, ['Signature et cachet'], ['Signature importée']],
    ['stamp only', { apposerCachet: true, cachetDataUrl: 'data:image/png;base64,AAAA' }, ['Signature importée'], ['Signature et cachet']],
  ])('signature block: %s', (_name, profileChange, present, absent) => {
    const d = buildPdfDefinition(doc({ structure: { ...defaultProfile(), ...profileChange } }));
    const all = texts(d.content);
    for (const t of present) expect(all).toContain(t);
    for (const t of absent) expect(all).not.toContain(t);
  });

  it('without table or pairs prints letterhead, title, sections and signature only', () => {
    const d = buildPdfDefinition(doc({ sections: [{ titre: 'Objet', paragraphes: ['Un paragraphe.'], encadre: 'juridique' }] }));
    const content = d.content as { [k: string]: unknown }[];
    expect(content).toHaveLength(6); // stripe, letterhead, rule, title, section, signature
    expect(texts(content)).toEqual(expect.arrayContaining(['Objet', 'Un paragraphe.', 'Le Responsable']));
  });
});

describe('buildPrintHtml', () => {
  const hostile = '<img src=x onerror=alert(1)></td><script>alert(2)</script>';

  it('writes record and profile text as text, never as markup', () => {
    const html = buildPrintHtml(
      doc({
        structure: { ...defaultProfile(), nomOrganisme: 'Soins <&> "Espoir"', villeSignature: hostile },
        pairesFiche: [pair(hostile)],
        entetes: ['Nom'],
        lignes: [[hostile]],
      }),
    );
    expect(html).not.toMatch(/<img src=x|<script>|<\/td><script/);
    expect(html).toContain('Soins &lt;&amp;&gt; &quot;Espoir&quot;');
    const page = new DOMParser().parseFromString(html, 'text/html');
    expect(page.querySelectorAll('script, img')).toHaveLength(0);
    expect(page.querySelector('td')?.textContent).toBe(hostile);
  });

  it('sets the page rule, the landscape table size and the footer', () => {
    const html = buildPrintHtml(doc({ orientation: 'landscape', entetes: ['A'], lignes: [['1']] }));
    expect(html).toContain('@page { size: A4 landscape; margin: 10mm; }');
    expect(html).toContain(`${formatName('landscape')} · Page 1 sur 1`);
    expect(html.startsWith('<!DOCTYPE html><html lang="fr">')).toBe(true);
  });

  it.each([
    [null, ''],
    ['a&b<c>"d"', 'a&amp;b&lt;c&gt;&quot;d&quot;'],
  ])('escapeHtml(%j)', (input, output) => expect(escapeHtml(input)).toBe(output));
});

describe('viewer pages and zoom', () => {
  const rows = (n: number) => ({ lignes: Array.from({ length: n }, () => ['x']) });

  it('cuts 40 rows into 18/18/4 in portrait and 4 pages in landscape', () => {
    expect(viewerPages(rows(40), 'portrait')).toEqual([[0, 18], [18, 36], [36, 40]]);
    expect(viewerPages(rows(40), 'landscape')).toHaveLength(4);
    expect(viewerPages(rows(0), 'portrait')).toEqual([[0, 0]]);
    expect(viewerPages({ ...rows(40), pairesFiche: [pair('A')] }, 'portrait')).toEqual([[0, 40]]);
  });

  it('stays between 20 % and 200 %', () => {
    let scale = 0.5;
    for (let i = 0; i < 10; i++) scale = stepScale(scale, -1);
    expect(zoomPercent(scale)).toBe('20 %');
    for (let i = 0; i < 30; i++) scale = stepScale(scale, 1);
    expect(zoomPercent(scale)).toBe('200 %');
  });

  it('fits the width, and the whole page in page mode', () => {
    expect(fitScale('width', { w: 2000, h: 900 }, { w: 794, h: 1123 })).toBe(1);
    expect(fitScale('width', { w: 417, h: 900 }, { w: 794, h: 1123 })).toBe(0.5);
    expect(fitScale('page', { w: 1000, h: 581 }, { w: 794, h: 1123 })).toBe(0.5);
    expect(fitScale('width', { w: 100, h: 100 }, { w: 1123, h: 794 })).toBeCloseTo(0.214, 3);
  });
});

describe('long words in narrow cells', () => {
  it('breaks a word only when it cannot fit the width', () => {
    expect(wordBreakFor('Consultation paludisme', 80, 8)).toEqual({});
    expect(wordBreakFor('x'.repeat(40), 80, 8)).toEqual({ wordBreak: 'break-all' });
  });

  it('keeps every column and the whole text on the page', async () => {
    const word = `<img${'x'.repeat(60)}>`;
    const headers = ['Réf.', 'Date', 'Nom', 'Acte', 'Montant', 'Statut', 'Âge', 'Soignant', 'Tarif soin'];
    const base64 = await renderPdfBase64(
      buildPdfDefinition(doc({ orientation: 'landscape', entetes: headers, lignes: [[word, ...headers.slice(1).map((h) => `${h} 1`)]] })),
    );
    const folder = mkdtempSync(path.join(tmpdir(), 'kuvela-pdf-'));
    const file = path.join(folder, 'liste.pdf');
    writeFileSync(file, Buffer.from(base64, 'base64'));
    const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
    rmSync(folder, { recursive: true });
    expect(text).toContain('Tarif soin 1');
    // Lines of the wrapped cell interleave with the other cells' text in the layout.
    expect(text.match(/x/g)).toHaveLength(60);
    expect(text).toContain('<imgxxxx');
  }, 60000);
});

describe('blank paper forms', () => {
  // A profile logo makes the letterhead as tall as it gets.
  const logo = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAANwAAABkCAIAAABiocnOAAAA0ElEQVR42u3SAQkAAAgEsS9iFjPa2BoKgyU4LtUDp0QCTAmmxJRgSkwJpsSUYEowJaYEU2JKMCWmBFNiShUwJZgSU4IpMSWYElOCKcGUmBJMiSnBlJgSTIkpwZRgSkwJpsSUYEpMCaYEU2JKMCWmBFNiSjAlpgRTgikxJZgSU4IpMSWYEkyJKcGUmBJMiSnBlJgSTAmmxJRgSkwJpsSUYEowJaYEU2JKMCWmBFNiSjAlmBJTgikxJZgSU4IpwZSYEkyJKcGUmBJMiSnBlGBKPljB1ZPS+Fh6JwAAAABJRU5ErkJggg==';

  it('keep every module on one page in both orientations, rows tall enough to write in', async () => {
    const profile = { ...defaultProfile(), afficherLogo: true, logoDataUrl: logo };
    for (const module of MODULES) {
      for (const orientation of ['portrait', 'landscape'] as const) {
        const options = blankFormOptions(module, profile, orientation);
        const bytes = Buffer.from(await renderPdfBase64(buildPdfDefinition(options)), 'base64').toString('latin1');
        expect([module.id, orientation, bytes.match(/\/Type \/Page\b(?!s)/g)?.length]).toEqual([module.id, orientation, 1]);
        expect(buildPrintHtml(options)).toContain(`<tr style="height:${HANDWRITTEN_ROW_CSS}">`);
      }
    }
  }, 120000);
});
