import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BACK_VIEWER_EVENT, defaultProfile } from '../app';
import { DocumentViewer, type DocumentViewerProps } from './DocumentViewer';
import { generatorLoadCount } from './generator';
import type { DocumentOptions } from './types';

const hostile = '<img src=x onerror=alert(1)></td><script>alert(2)</script>';

function options(rows: number, change: Partial<DocumentOptions> = {}): DocumentOptions {
  return {
    titre: 'État — Consultations',
    dateDocument: '29/11/2026',
    structure: { ...defaultProfile(), nomOrganisme: hostile },
    orientation: 'portrait',
    entetes: ['Réf.', 'Montant'],
    lignes: Array.from({ length: rows }, (_, i) => [i === 0 ? hostile : `R${i + 1}`, '100 FCFA']),
    ligneTotaux: ['TOTAL (40)', '4 000 FCFA'],
    signable: true,
    ...change,
  };
}

function show(change: Partial<DocumentViewerProps> = {}) {
  const props: DocumentViewerProps = {
    options: options(40),
    onPrint: vi.fn(),
    onSave: vi.fn(),
    onOpenExternal: vi.fn(),
    onOrientationChange: vi.fn(),
    onClose: vi.fn(),
    ...change,
  };
  render(<DocumentViewer {...props} />);
  return props;
}

const id = (testId: string) => screen.getByTestId(testId);

afterEach(cleanup);

describe('DocumentViewer', () => {
  it('pages 40 portrait rows as 18/18/4 with the totals on the last page only, and renders no PDF to open', () => {
    show();
    expect(id('doc-page-ind').textContent).toBe('Page 1 sur 3');
    expect(id('doc-page-prec')).toHaveProperty('disabled', true);
    expect(screen.queryByTestId('doc-ligne-totaux')).toBeNull();
    expect(id('doc-tableau').querySelectorAll('tbody tr')).toHaveLength(18);
    fireEvent.click(id('doc-page-suiv'));
    fireEvent.click(id('doc-page-suiv'));
    expect(id('doc-page-ind').textContent).toBe('Page 3 sur 3');
    expect(id('doc-tableau').querySelectorAll('tbody tr')).toHaveLength(5);
    expect(id('doc-ligne-totaux').textContent).toContain('TOTAL (40)');
    expect(id('doc-page-suiv')).toHaveProperty('disabled', true);
    expect(generatorLoadCount()).toBe(0);
  });

  it('shows record and profile text as text', () => {
    show();
    const dialog = id('visualiseur-a4-interne');
    expect(dialog.querySelectorAll('script, img')).toHaveLength(0);
    expect(id('doc-tableau').querySelector('td')?.textContent).toBe(hostile);
    expect(dialog.textContent).toContain(hostile);
  });

  it('zooms by steps between 20 % and 200 % and returns to the width mode', () => {
    show();
    for (let i = 0; i < 12; i++) fireEvent.click(id('doc-zoom-moins'));
    expect(id('doc-zoom-pct').textContent).toBe('20 %');
    for (let i = 0; i < 20; i++) fireEvent.click(id('doc-zoom-plus'));
    expect(id('doc-zoom-pct').textContent).toBe('200 %');
    expect(id('doc-zoom-fit').getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(id('doc-zoom-fit'));
    expect(id('doc-zoom-fit').getAttribute('aria-pressed')).toBe('true');
  });

  it('Escape and the back request close the menu first, then the viewer', () => {
    const props = show();
    fireEvent.click(id('doc-menu-plus-actions'));
    expect(screen.getByTestId('apercu-ouvrir-externe')).toBeTruthy();
    fireEvent.keyDown(id('visualiseur-a4-interne'), { key: 'Escape' });
    expect(screen.queryByTestId('apercu-ouvrir-externe')).toBeNull();
    expect(props.onClose).not.toHaveBeenCalled();
    const back = new Event(BACK_VIEWER_EVENT, { cancelable: true });
    act(() => void window.dispatchEvent(back));
    expect(back.defaultPrevented).toBe(true);
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('shows its own status while an action runs, then the caller status', async () => {
    let finish = () => {};
    const onSave = vi.fn((progress: (f: number) => void) => {
      progress(0.5);
      return new Promise<void>((resolve) => (finish = resolve));
    });
    const props = show({ onSave, options: options(3, { orientation: 'landscape' }), statutOperation: 'Avant' });
    expect(id('doc-statut').textContent).toBe('Avant');
    fireEvent.click(id('apercu-telecharger-pdf'));
    expect(id('doc-statut').textContent).toBe('Enregistrement du PDF A4 Paysage… 50 %');
    await act(async () => finish());
    expect(id('doc-statut').textContent).toBe('Avant');
    fireEvent.click(id('orientation-apercu-portrait'));
    expect(props.onOrientationChange).toHaveBeenCalledWith('portrait');
  });

  it('draws a sheet with pairs and the amount in words on one page', () => {
    show({
      options: options(0, {
        entetes: [],
        pairesFiche: [{ libelle: 'Montant', valeur: '22 000 FCFA', estMontant: true, pleineLargeur: false }],
        mentionSommeEnLettres: 'Vingt-deux mille francs CFA',
      }),
    });
    expect(id('doc-page-ind').textContent).toBe('Page 1 sur 1');
    expect(id('doc-somme-lettres').textContent).toBe('Arrêté le présent document à la somme de : Vingt-deux mille francs CFA.');
  });
});
