import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MODULES } from '../../core';
import { defaultProfile } from '../../app';
import { AboutScreen } from './AboutScreen';
import { guideDocument } from './guide';
import { HelpScreen } from './HelpScreen';

afterEach(cleanup);

const M = MODULES[0]!;
const noneRequired = { ...M, id: 'libre', nom: 'Module libre', champs: M.champs.map((f) => ({ ...f, obligatoire: false })) };

describe('help screen', () => {
  it('lists the mandatory fields of a module, or its first four fields when none is mandatory', () => {
    const openModule = vi.fn();
    render(<HelpScreen modules={[M, noneRequired]} profile={defaultProfile()} openModule={openModule} openTraining={vi.fn()} />);
    expect(screen.getByTestId('aide-prise-en-main').querySelectorAll('li')).toHaveLength(3);
    expect(screen.queryByTestId('btn-aide-mises-a-jour')).toBeNull();

    fireEvent.click(screen.getByTestId(`sujet-aide-${M.id}`));
    const required = M.champs.filter((f) => f.obligatoire).map((f) => f.libelle).join(', ');
    expect(screen.getByTestId('aide-champs-obligatoires').textContent).toBe(required);
    expect(screen.getByTestId(`sujet-aide-${M.id}`).getAttribute('aria-pressed')).toBe('true');

    fireEvent.click(screen.getByTestId('sujet-aide-libre'));
    expect(screen.getByTestId('aide-champs-obligatoires').textContent).toBe(M.champs.slice(0, 4).map((f) => f.libelle).join(', '));
    fireEvent.click(screen.getByTestId('aide-ouvrir-libre'));
    expect(openModule).toHaveBeenCalledWith('libre');
  });

  it('builds a guide of three general sections and one per module', () => {
    const guide = guideDocument(MODULES, defaultProfile(), 'portrait', new Date(2026, 0, 5));
    expect(guide.sections).toHaveLength(8);
    expect(guide).toMatchObject({ reference: 'AIDE-CSC', dateDocument: '05/01/2026', signable: false, entetes: [] });
    expect(guide.sections![3]).toMatchObject({
      titre: `Module : ${M.nom} (${M.objetCentral})`,
      paragraphes: [`Document officiel associé : ${M.documents[0]!.nom}.`, expect.stringMatching(/^Champs principaux : .+\.$/)],
    });
  });
});

describe('about screen', () => {
  it('shows the version and the publisher, and offers updates only when asked to', () => {
    render(<AboutScreen />);
    expect(screen.getByTestId('apropos-version').textContent).toBe('Version publique 2.1.0');
    expect(screen.getByTestId('carte-editeur').textContent).toContain('POUR KUVELA');
    expect(screen.queryByTestId('btn-apropos-mises-a-jour')).toBeNull();
    cleanup();
    const open = vi.fn();
    render(<AboutScreen openUpdates={open} />);
    fireEvent.click(screen.getByTestId('btn-apropos-mises-a-jour'));
    expect(open).toHaveBeenCalled();
  });
});
