import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import path from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MODULES } from '../../core';
import { defaultProfile, ShellContext, type ShellApi } from '../../app';
import { AboutPlace, HelpPlace } from './places';
import { AboutScreen } from './AboutScreen';
import { guideDocument } from './guide';
import { HelpScreen } from './HelpScreen';
import { licenceList } from '../../../scripts/licences';

// The page's tests run from its own folder.
const NODE_MODULES = path.join(process.cwd(), 'node_modules');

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
    // The copy made before an update holds the records and the profile, not the journal.
    expect(guide.sections![1]!.paragraphes!.join(' ')).not.toContain("journal d'audit");
  });
});

describe('help and about as the shell draws them', () => {
  it.each([
    [false, true],
    [true, false],
  ])('on a collaborator device (%s) the update centre is offered: %s', (collaborator, offered) => {
    const api = { collaborator, openScreen: vi.fn(), openModule: vi.fn(), profile: defaultProfile() } as unknown as ShellApi;
    render(
      <ShellContext.Provider value={api}>
        <HelpPlace />
        <AboutPlace />
      </ShellContext.Provider>,
    );
    expect(screen.queryByTestId('btn-aide-mises-a-jour') !== null).toBe(offered);
    expect(screen.queryByTestId('btn-apropos-mises-a-jour') !== null).toBe(offered);
  });
});

describe('about screen', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('shows the version and the publisher, and offers updates only when asked to', () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('[]')));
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

describe('licences on the about screen', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('lists what the bundle holds, the packages inside the prebuilt PDF generator and its fonts, each with its text', async () => {
    const bundled = [
      { name: 'preact', version: '10.0.0', license: 'MIT', licenseText: 'The MIT License (MIT) Preact', author: null },
      { name: 'pdfmake', version: '0.3.15', license: 'MIT', licenseText: 'The MIT License (MIT) pdfmake', author: { name: 'Bartek Pampuch' } },
    ];
    const list = licenceList(bundled, NODE_MODULES);
    const names = list.map((entry) => entry.nom);
    expect(names.slice(0, 2)).toEqual(['pdfmake', '@noble/hashes']);
    expect(names).toEqual(expect.arrayContaining(['pdfkit', 'fontkit', 'core-js', 'preact']));
    expect(list.find((entry) => entry.nom === 'pdfkit')).toMatchObject({ licence: 'MIT', inclusDans: 'pdfmake', texte: expect.stringContaining('Devon Govett') });
    expect(list.find((entry) => entry.nom.startsWith('Roboto'))).toMatchObject({ licence: 'Apache-2.0', texte: expect.stringContaining('Apache License') });

    vi.stubGlobal('fetch', vi.fn(async () => new Response(JSON.stringify(list))));
    render(<AboutScreen />);
    const shown = await waitFor(() => screen.getByTestId('liste-licences'));
    expect(shown.querySelectorAll('li')).toHaveLength(list.length);
    expect(shown.textContent).toContain('pdfkit');
    expect(shown.textContent).toContain('The MIT License (MIT) Preact');
  });

  it('says so when the list cannot be read', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('introuvable', { status: 404 })));
    render(<AboutScreen />);
    expect(await screen.findByText('Liste des licences indisponible.')).toBeTruthy();
  });
});
