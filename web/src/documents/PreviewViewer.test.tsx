import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultProfile } from '../app';
import { PreviewViewer } from './PreviewViewer';
import type { PreviewRequest } from './reports';
import type { DocumentOptions, Orientation } from './types';

afterEach(cleanup);

function request(build: (orientation: Orientation) => DocumentOptions): PreviewRequest {
  return { nomBaseFichier: 'Etat', orientation: 'portrait', build };
}

const laidOut = (orientation: Orientation): DocumentOptions => ({
  titre: `État ${orientation}`,
  dateDocument: '29/11/2026',
  structure: defaultProfile(),
  orientation,
  entetes: ['Réf.'],
  lignes: [['R1']],
  signable: false,
});

describe('PreviewViewer', () => {
  it('says it is laying the document out before the work holds the page, then shows it', async () => {
    const build = vi.fn(laidOut);
    render(<PreviewViewer request={request(build)} onClose={vi.fn()} />);

    const wait = screen.getByTestId('doc-mise-en-page');
    expect(wait.getAttribute('role')).toBe('status');
    expect(wait.textContent).toBe('Mise en page du document A4…');
    expect(build).not.toHaveBeenCalled();

    expect((await screen.findByTestId('visualiseur-a4-interne')).getAttribute('aria-label')).toContain('État portrait');
    expect(screen.queryByTestId('doc-mise-en-page')).toBeNull();
    expect(build).toHaveBeenCalledTimes(1);

    // Another orientation is laid out again, the status line saying so meanwhile.
    fireEvent.click(screen.getByTestId('orientation-apercu-landscape'));
    expect(screen.getByTestId('doc-statut').textContent).toBe('Mise en page du document A4…');
    await waitFor(() => expect(screen.getByTestId('visualiseur-a4-interne').getAttribute('aria-label')).toContain('État landscape'));
    expect(screen.getByTestId('doc-statut').textContent).toBe('');
  });

  it('says so when the document cannot be laid out', async () => {
    render(<PreviewViewer request={request(() => { throw new Error('colonne'); })} onClose={vi.fn()} />);
    await waitFor(() => expect(screen.getByTestId('doc-mise-en-page').textContent).toBe('Mise en page impossible : le document ne peut pas être affiché.'));
  });
});
