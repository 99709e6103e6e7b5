import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultProfile } from '../app';
import { generatorLoadCount } from './generator';
import { printDocument, savePdf } from './output';
import type { DocumentOptions } from './types';

// The host side of the bridge: records what the page hands to the file command.
function desktopHost(answer: (args: { [k: string]: unknown }) => unknown) {
  const calls: { name: string; args: { [k: string]: unknown } }[] = [];
  (window as unknown as { __KUVELA__: unknown }).__KUVELA__ = {
    core: {
      invoke: async (name: string, args: { [k: string]: unknown }) => {
        calls.push({ name, args });
        return answer(args);
      },
    },
  };
  return calls;
}

const sheet: DocumentOptions = {
  titre: 'Fiche',
  dateDocument: '29/11/2026',
  structure: defaultProfile(),
  orientation: 'landscape',
  entetes: ['A'],
  lignes: [['1']],
  signable: true,
};

afterEach(() => {
  delete (window as unknown as { __KUVELA__?: unknown }).__KUVELA__;
});

describe('savePdf', () => {
  it('adds the ending when missing, writes a real PDF and loads the generator once', async () => {
    const calls = desktopHost((args) => `/home/u/Documents/Kuvela Centre Soins Pro/${args.nomFichier}`);
    const first = await savePdf(sheet, 'module1-landscape-1', false);
    const second = await savePdf(sheet, 'liste.PDF');
    expect(calls.map((c) => [c.args.nomFichier, c.args.ouvrirApres])).toEqual([
      ['module1-landscape-1.pdf', false],
      ['liste.PDF', true],
    ]);
    expect(atob(String(calls[0]!.args.contenuBase64)).startsWith('%PDF-')).toBe(true);
    expect(first).toMatchObject({ ok: true, chemin: '/home/u/Documents/Kuvela Centre Soins Pro/module1-landscape-1.pdf' });
    expect(first.message).toBe('Fichier enregistré dans : /home/u/Documents/Kuvela Centre Soins Pro/module1-landscape-1.pdf');
    expect(second.definition).toMatchObject({ pageOrientation: 'landscape' });
    expect(generatorLoadCount()).toBe(1);
  }, 60000);

  it('hands a long document to the host in pieces that make up the whole PDF', async () => {
    const calls = desktopHost((args) => ('jeton' in args ? '/docs/liste.pdf' : 'jeton-1'));
    const list = { ...sheet, entetes: ['Code', 'Patient', 'Montant'], lignes: Array.from({ length: 2000 }, (_, i) => [`CON-${i}`, `Patient ${i} Mabiala`, `${i * 250} FCFA`]) };
    const result = await savePdf(list, 'liste', false);
    expect(result).toMatchObject({ ok: true, message: 'Fichier enregistré dans : /docs/liste.pdf' });
    const pieces = calls.filter((c) => c.name === 'enregistrement_ajouter').map((c) => c.args);
    expect(pieces.length).toBeGreaterThan(1);
    expect(pieces.map((p) => p.rang)).toEqual(pieces.map((_, i) => i));
    for (const piece of pieces.slice(0, -1)) expect(String(piece.contenuBase64).length).toBe(256 * 1024);
    const pdf = atob(pieces.map((p) => String(p.contenuBase64)).join(''));
    expect(pdf.startsWith('%PDF-') && pdf.trimEnd().endsWith('%%EOF')).toBe(true);
    expect(calls.map((c) => c.name)).toEqual(['enregistrement_debuter', ...pieces.map(() => 'enregistrement_ajouter'), 'enregistrement_terminer']);
    expect(calls.at(-1)?.args).toEqual({ jeton: 'jeton-1', ouvrirApres: false });
  }, 120000);

  it('reports a refused save as a failure with its French message', async () => {
    desktopHost(() => {
      throw new Error('plus de place sur le disque');
    });
    const result = await savePdf(sheet, 'x');
    expect(result).toMatchObject({ ok: false, message: "Échec d'enregistrement Windows : plus de place sur le disque" });
  });
});

describe('printDocument', () => {
  it('prints in portrait when no orientation is given', async () => {
    const print = vi.fn();
    window.print = print;
    try {
      const result = await printDocument({ ...sheet, orientation: undefined });
      expect(result.ok).toBe(true);
      expect(result.definition).toMatchObject({ pageOrientation: 'portrait', pageSize: 'A4' });
    } finally {
      document.querySelectorAll('iframe').forEach((f) => f.remove());
    }
  }, 60000);
});
