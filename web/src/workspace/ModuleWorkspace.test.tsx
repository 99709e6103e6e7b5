import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDatabase, deleteRecords, permissionsOf, readLatestAuditEntries, readRecords, writeRecord } from '../core';
import * as core from '../core';
import { resetDatabase } from '../core/testSupport';
import { defaultProfile, REMOTE_CHANGES_EVENT, ShellContext, type RemoteChangeRequest, type ShellApi } from '../app';
import { ModuleWorkspace } from './ModuleWorkspace';
import { forgetViewMemory, recallLoadedList } from './viewMemory';

// The whole-table read can be held back to see the list before it arrives.
// The dialogs and the row sheet load on first use. Loaded once here, so that the first
// load's transform on a busy machine does not eat a test's wait for a dialog.
beforeAll(() => Promise.all([import('./dialogs'), import('./RowActionSheet')]));

vi.mock('../core', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../core')>();
  return { ...actual, readRecords: vi.fn(actual.readRecords) };
});

const table = 'consultations_soins';

// Only what the workspace reads or calls; the shell itself offers more.
function shellFor(role = 'proprietaire', overrides: Partial<ShellApi> = {}): ShellApi {
  const shell: Partial<ShellApi> = {
    account: null,
    identifiant: 'admin',
    role,
    permissions: permissionsOf(role),
    profile: defaultProfile(),
    collaborator: false,
    practiceMode: false,
    phoneLayout: false,
    recordCounts: {},
    openScreen: vi.fn(),
    openModule: vi.fn(),
    requestBack: vi.fn(),
    guardUnsaved: (action) => action(),
    reportUnsaved: vi.fn(),
    reportModuleView: vi.fn(),
    notifyDataChanged: vi.fn(),
    setPracticeMode: vi.fn(),
    practiseModule: vi.fn(),
    saveProfile: vi.fn(),
    lock: vi.fn(),
    ...overrides,
  };
  return shell as ShellApi;
}

function show(shell: ShellApi, moduleId = 'module1') {
  return render(
    <ShellContext.Provider value={shell}>
      <ModuleWorkspace moduleId={moduleId} />
    </ShellContext.Provider>,
  );
}

const field = (cle: string) => screen.getByTestId(`champ-${cle}`) as HTMLInputElement;
const type = (cle: string, value: string) => fireEvent.input(field(cle), { target: { value } });
const backModule = () => {
  const event = new Event('kuvela-back-module', { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
};

async function fillConsultation() {
  fireEvent.click(await screen.findByTestId('ajouter-module1'));
  await screen.findByTestId('champ-patient_nom');
  type('patient_nom', 'Awa Loemba');
  type('age_patient', '29');
  type('soignant_nom', 'IDE Kala');
  type('montant_attendu', '3500');
  type('montant_verse', '2000');
}

beforeEach(async () => {
  localStorage.clear();
  forgetViewMemory();
  await resetDatabase();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('record form in the workspace', () => {
  it('creates a consultation with a live balance, then modifies it to version 2', async () => {
    const shell = shellFor();
    show(shell);
    await fillConsultation();
    expect(field('reste_a_payer').value).toBe('1 500 FCFA');
    expect(field('code_soin').value).toMatch(/^CON-\d{4}-\d{4}$/);
    expect(shell.reportUnsaved).toHaveBeenLastCalledWith(true);
    expect(shell.reportModuleView).toHaveBeenLastCalledWith('formulaire', 'Nouveau — Consultation infirmière');
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect(await screen.findByText('Enregistrement créé avec succès.')).toBeTruthy();
    expect(shell.notifyDataChanged).toHaveBeenCalled();
    const [stored] = await readRecords(table);
    expect(stored).toMatchObject({ patient_nom: 'Awa Loemba', age_patient: 29, reste_a_payer: 1500, est_exemple: false });

    expect(shell.reportModuleView).toHaveBeenLastCalledWith('liste', 'Consultations curatives & Soins');
    fireEvent.click(await screen.findByTestId('modifier-ligne-module1'));
    expect(shell.reportModuleView).toHaveBeenLastCalledWith('formulaire', 'Modifier — Consultation infirmière');
    expect(screen.queryByText('Enregistrement créé avec succès.')).toBeNull();
    type('patient_nom', 'Awa Loemba-Ngoma');
    fireEvent.submit(screen.getByTestId('bouton-enregistrer').closest('form')!);
    expect(await screen.findByText('Modifications enregistrées.')).toBeTruthy();
    expect((await readRecords(table))[0]).toMatchObject({ patient_nom: 'Awa Loemba-Ngoma', version_enregistrement: 2 });
    expect((await readLatestAuditEntries(2)).map((e) => e.action)).toEqual(['MODIFICATION', 'CREATION']);
  });

  it('refuses a negative age, keeps everything typed and stores nothing', async () => {
    show(shellFor());
    await fillConsultation();
    type('age_patient', '-3');
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect(await screen.findByText('Le champ « Âge (ans) » ne peut pas être négatif.')).toBeTruthy();
    expect(field('patient_nom').value).toBe('Awa Loemba');
    expect(await readRecords(table)).toEqual([]);
  });

  it('ties save errors to their fields: one summary, each field invalid and described by its message, focus on the first', async () => {
    show(shellFor());
    await fillConsultation();
    type('patient_nom', '');
    type('age_patient', '-3');
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    const summary = await screen.findByTestId('resume-erreurs-formulaire', undefined, { timeout: 10000 });
    expect(screen.getAllByRole('alert')).toEqual([summary]);
    const invalid = [...document.querySelectorAll<HTMLElement>('[aria-invalid="true"]')];
    expect(invalid.map((el) => el.dataset.testid)).toEqual(['champ-patient_nom', 'champ-age_patient']);
    expect(within(summary).getAllByRole('link').map((a) => a.textContent)).toEqual(['Nom du patient', 'Âge (ans)']);
    expect(document.activeElement).toBe(field('patient_nom'));
    for (const el of invalid) {
      const described = el.getAttribute('aria-describedby')!.split(' ').map((id) => document.getElementById(id)?.textContent);
      expect(described.at(-1)).toMatch(/Nom du patient|Âge \(ans\)/);
    }
    expect(field('patient_nom').required).toBe(true);

    // Correcting a field does not pull the focus back to the first one.
    field('age_patient').focus();
    type('age_patient', '29');
    expect(document.activeElement).toBe(field('age_patient'));
  });

  it('refuses a fractional part in a whole-number field instead of multiplying it, and groups thousands', async () => {
    show(shellFor());
    await fillConsultation();
    type('age_patient', '2,5');
    type('montant_attendu', '2,000');
    type('montant_verse', '1500,50');
    for (const cle of ['age_patient', 'montant_attendu', 'montant_verse']) fireEvent.blur(field(cle));
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect(await screen.findByText(/Le champ « Âge \(ans\) » attend un nombre entier : « 2,5 »/)).toBeTruthy();
    expect(screen.getByText(/Le champ « Montant payé » attend un nombre entier : « 1500,50 »/)).toBeTruthy();
    expect([field('age_patient').value, field('montant_attendu').value, field('montant_verse').value]).toEqual([
      '2,5',
      '2 000',
      '1500,50',
    ]);
    expect(await readRecords(table)).toEqual([]);
  });

  it('replaces the save message of a date once a valid date is typed', async () => {
    show(shellFor());
    await fillConsultation();
    type('date_soin', '31/04/2026');
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect((await screen.findByTestId('erreur-date-date_soin')).textContent).toBe("La date 31/04/2026 n'existe pas dans le calendrier.");
    type('date_soin', '30/04/2026');
    expect(screen.queryByTestId('erreur-date-date_soin')).toBeNull();
  });

  it('warns of a reference another record carries, and keeps it when saved again', async () => {
    await writeRecord(table, { id: 'other', code_soin: 'CON-2026-0001', date_soin: '02/03/2026' }, 'admin');
    show(shellFor());
    await fillConsultation();
    type('code_soin', 'CON-2026-0001');
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect(await screen.findByText(/Ce n° est déjà utilisé par la fiche du 02\/03\/2026/)).toBeTruthy();
    expect(await readRecords(table)).toHaveLength(1);
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect(await screen.findByText('Enregistrement créé avec succès.', {}, { timeout: 3000 })).toBeTruthy();
    expect((await readRecords(table)).map((r) => r.code_soin)).toEqual(['CON-2026-0001', 'CON-2026-0001']);
  });

  it('shows a store failure and keeps the form open', async () => {
    show(shellFor());
    await fillConsultation();
    await closeDatabase();
    vi.spyOn(indexedDB, 'open').mockImplementation(() => {
      throw new Error('storage gone');
    });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect(await screen.findByText(/La fiche n'a pas été enregistrée/)).toBeTruthy();
    expect(field('patient_nom').value).toBe('Awa Loemba');
  });

  it('keeps an abandoned new record as a draft and brings it back with the same reference', async () => {
    show(shellFor());
    await fillConsultation();
    const reference = field('code_soin').value;
    expect(backModule()).toBe(true);
    expect(await screen.findByTestId('modal-protection-saisie')).toBeTruthy();
    fireEvent.click(screen.getByTestId('btn-abandonner-saisie'));
    expect(screen.queryByTestId('bouton-enregistrer')).toBeNull();
    fireEvent.click(screen.getByTestId('ajouter-module1'));
    expect(await screen.findByTestId('ligne-brouillon-restaure')).toBeTruthy();
    expect(field('code_soin').value).toBe(reference);
    expect(field('patient_nom').value).toBe('Awa Loemba');
    expect(field('montant_verse').value).toBe('2 000');

    fireEvent.click(screen.getByTestId('btn-vider-formulaire'));
    expect(field('patient_nom').value).toBe('');
    expect(screen.queryByTestId('ligne-brouillon-restaure')).toBeNull();
    expect(localStorage.getItem('kuvela-draft-module1-op')).toBeNull();
  });

  it('drops a draft whose record is already stored, so a lost draft removal never makes a second record', async () => {
    show(shellFor());
    await fillConsultation();
    const draft = localStorage.getItem('kuvela-draft-module1-op')!;
    expect(JSON.parse(draft)).toMatchObject({ patient_nom: 'Awa Loemba', id: expect.any(String), op_uuid: expect.any(String) });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await screen.findByText('Enregistrement créé avec succès.');
    const [stored] = await readRecords(table);
    expect([stored.id, stored.op_uuid]).toEqual([JSON.parse(draft).id, JSON.parse(draft).op_uuid]);

    // The process died before the draft's removal reached the disk.
    localStorage.setItem('kuvela-draft-module1-op', draft);
    fireEvent.click(screen.getByTestId('ajouter-module1'));
    await screen.findByTestId('champ-patient_nom');
    await waitFor(() => expect(localStorage.getItem('kuvela-draft-module1-op')).toBeNull());
    expect(field('patient_nom').value).toBe('');
    expect(screen.queryByTestId('ligne-brouillon-restaure')).toBeNull();
    expect(field('code_soin').value).not.toBe(stored.code_soin);
    expect(await readRecords(table)).toHaveLength(1);
  });

  it('refuses to open the form for a reader', async () => {
    show(shellFor('lecteur'));
    expect(await screen.findByText(/Lecture seule/)).toBeTruthy();
    expect(screen.queryByTestId('ajouter-module1')).toBeNull();
  });
});

describe('list, selection and deletion', () => {
  beforeEach(async () => {
    for (const [code, statut] of [['A-1', 'Traité'], ['B-2', 'Référé hôpital'], ['C-3', 'Traité']]) {
      await writeRecord(table, { id: code, code_soin: code, statut, montant_verse: 1000 }, 'admin');
    }
  });

  it('deletes two selected records even when a filter hides one', async () => {
    const shell = shellFor();
    show(shell);
    const list = await screen.findByTestId('liste-module1');
    fireEvent.click(within(list).getByLabelText('Sélectionner A-1'));
    fireEvent.click(within(list).getByLabelText('Sélectionner B-2'));
    fireEvent.change(screen.getByTestId('filtre-module1'), { target: { value: 'Référé hôpital' } });
    expect(screen.getByText('1 élément')).toBeTruthy();
    fireEvent.click(screen.getByText('Supprimer (2)'));
    // The dialog loads at its first opening; it holds the focus on its safe choice once ready.
    await screen.findByTestId('modal-confirmer-suppression');
    await waitFor(() => expect(document.activeElement?.hasAttribute('data-safe')).toBe(true));
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByTestId('modal-confirmer-suppression')).toBeNull();
    fireEvent.click(screen.getByText('Supprimer (2)'));
    expect(await screen.findByText('2 élément(s) sélectionné(s)')).toBeTruthy();
    fireEvent.click(screen.getByTestId('confirmer-suppression'));
    expect(await screen.findByText('2 élément(s) supprimé(s) définitivement.')).toBeTruthy();
    expect((await readRecords(table)).map((r) => r.id)).toEqual(['C-3']);
    // The list kept for the next visit follows the deletion.
    await waitFor(() => expect(recallLoadedList(table, false)?.list.records.map((r) => r.id)).toEqual(['C-3']));
  });

  it('never offers a statement of a selection the search hides entirely', async () => {
    show(shellFor());
    const list = await screen.findByTestId('liste-module1');
    fireEvent.click(within(list).getByLabelText('Sélectionner A-1'));
    fireEvent.click(within(list).getByLabelText('Sélectionner B-2'));
    const preview = () => screen.getByTestId('apercu-selection-module1') as HTMLButtonElement;
    expect([preview().textContent, preview().disabled]).toEqual(['PDF / Imprimer la sélection (2)', false]);
    fireEvent.input(screen.getByTestId('recherche-module1'), { target: { value: 'C-3' } });
    await waitFor(() => expect(preview().textContent).toBe('PDF / Imprimer la sélection (0)'));
    expect(preview().disabled).toBe(true);
    expect((screen.getByTestId('imprimer-selection-module1') as HTMLButtonElement).disabled).toBe(true);
  });

  it('searches without accents and restores the search when the module is shown again', async () => {
    const shell = shellFor();
    const view = show(shell);
    fireEvent.input(await screen.findByTestId('recherche-module1'), { target: { value: 'refere' } });
    await waitFor(() => expect(screen.getByText('1 élément')).toBeTruthy());
    view.unmount();
    show(shell);
    expect(((await screen.findByTestId('recherche-module1')) as HTMLInputElement).value).toBe('refere');
  });

  it('shows the last loaded list at once when reopened, then the fresh one', async () => {
    const shell = shellFor();
    const first = show(shell);
    // Search and filter are remembered from the tests above: start from the whole list.
    fireEvent.input(await screen.findByTestId('recherche-module1'), { target: { value: '' } });
    fireEvent.change(screen.getByTestId('filtre-module1'), { target: { value: 'TOUS' } });
    await screen.findByLabelText('Sélectionner C-3');
    first.unmount();
    await writeRecord(table, { id: 'D-4', code_soin: 'D-4', statut: 'Traité' }, 'admin');
    show(shell);
    expect(screen.queryByText('Chargement des données locales...')).toBeNull();
    expect(screen.getByText('3 éléments')).toBeTruthy();
    expect(await screen.findByText('4 éléments')).toBeTruthy();
  });

  it('follows changes stored in the background by reading only those records', async () => {
    show(shellFor());
    await waitFor(() => expect(recallLoadedList(table, false)?.list.records).toHaveLength(3));
    const wholeReads = vi.mocked(core.readRecords).mock.calls.length;
    await writeRecord(table, { id: 'D-4', code_soin: 'D-4', statut: 'Traité' }, 'collab');
    await deleteRecords(table, ['A-1'], 'collab');
    act(() => void window.dispatchEvent(new Event(REMOTE_CHANGES_EVENT)));
    expect(await screen.findByLabelText('Sélectionner D-4')).toBeTruthy();
    expect(screen.queryByLabelText('Sélectionner A-1')).toBeNull();
    expect(screen.getByText('3 éléments')).toBeTruthy();
    expect(vi.mocked(core.readRecords).mock.calls.length).toBe(wholeReads);
  });

  it('never takes a failed read for an empty module: the last good list stays, or a retry is offered', async () => {
    const shell = shellFor();
    await writeRecord('campagnes_prevention', { id: 'P-1', code_action: 'P-1', statut: 'Réalisée' }, 'admin');
    const first = show(shell, 'module4');
    await screen.findByText('1 élément');
    // The first screen shows before the whole table is read and kept.
    await waitFor(() => expect(recallLoadedList('campagnes_prevention', false)?.list.records).toHaveLength(1));
    first.unmount();
    await closeDatabase();
    const failing = vi.spyOn(indexedDB, 'open').mockImplementation(() => {
      throw new Error('storage gone');
    });
    const second = show(shell, 'module4');
    expect(await screen.findByText('Lecture impossible : la base locale ne répond pas.')).toBeTruthy();
    expect(screen.getByText('1 élément')).toBeTruthy();
    second.unmount();

    show(shell, 'module2');
    expect(await screen.findByTestId('lecture-impossible-module2')).toBeTruthy();
    expect(screen.queryByText('Créer le premier élément')).toBeNull();
    failing.mockRestore();
    fireEvent.click(screen.getByText('Réessayer la lecture'));
    expect(await screen.findByText('Créer le premier élément')).toBeTruthy();
  });

  it('offers the list statement and the export only once the whole table is read', async () => {
    await writeRecord(table, { id: 'c1', code_soin: 'CON-1', statut: 'Traité' }, 'admin');
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const wholeRead = vi.mocked(core.readRecords);
    const actualRead = wholeRead.getMockImplementation()!;
    wholeRead.mockImplementationOnce(async (name) => {
      await held;
      return actualRead(name);
    });
    show(shellFor());
    await screen.findByText('CON-1');
    const preview = screen.getByTestId('apercu-module1') as HTMLButtonElement;
    const exportCsv = screen.getByTestId('csv-export-module1') as HTMLButtonElement;
    expect([preview.disabled, exportCsv.disabled]).toEqual([true, true]);
    release();
    await waitFor(() => expect([preview.disabled, exportCsv.disabled]).toEqual([false, false]));
  });

  it('opens the sheet, and the back event returns to the list', async () => {
    show(shellFor('operateur'));
    const list = await screen.findByTestId('liste-module1');
    fireEvent.click(within(list).getAllByText('Ouvrir')[0]);
    expect(screen.getByTestId('fiche-module1')).toBeTruthy();
    expect(screen.queryByTestId('supprimer-fiche-module1')).toBeNull();
    expect(backModule()).toBe(true);
    expect(await screen.findByTestId('liste-module1')).toBeTruthy();
    expect(backModule()).toBe(false);
  });

  it('opens a record summary with no recipient, and from a one-record preview reports in the viewer', async () => {
    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    show(shellFor());
    const list = await screen.findByTestId('liste-module1');
    fireEvent.click(within(list).getAllByText('Ouvrir')[0]);
    fireEvent.click(screen.getByTestId('whatsapp-module1'));
    expect(screen.getByTestId('message-info-module').textContent).toContain('WhatsApp ouvert avec le récapitulatif de la fiche.');
    fireEvent.click(screen.getByTestId('pdf-module1'));
    fireEvent.click(await screen.findByTestId('apercu-partager'));
    await waitFor(() => expect(screen.getByTestId('doc-statut').textContent).toBe('WhatsApp ouvert avec le récapitulatif de la fiche.'));
    expect(opened).toHaveBeenCalledTimes(2);
    for (const [url] of opened.mock.calls) expect(String(url)).toMatch(/^https:\/\/wa\.me\/\?text=/);
  });
});

describe('on a collaborator device', () => {
  it('lists the snapshot and sends a new record to the main device', async () => {
    const snapshotTables = {
      [table]: [
        { id: 's1', code_soin: 'SNAP-1', statut: 'Traité', modifie_le: '2026-02-01T00:00:00.000Z' },
        { id: 's2', code_soin: 'SNAP-PRACTICE', statut: 'Traité', est_formation: true },
      ],
    };
    const sent: RemoteChangeRequest[] = [];
    const sendRemoteChange = async (request: RemoteChangeRequest) => {
      sent.push(request);
      return { ok: true, horsLigne: true };
    };
    render(
      <ShellContext.Provider value={shellFor('operateur', { collaborator: true })}>
        <ModuleWorkspace moduleId="module1" snapshotTables={snapshotTables} sendRemoteChange={sendRemoteChange} />
      </ShellContext.Provider>,
    );
    const list = await screen.findByTestId('liste-module1');
    expect(within(list).getByText('SNAP-1')).toBeTruthy();
    expect(within(list).queryByText('SNAP-PRACTICE')).toBeNull();
    await fillConsultation();
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect(await screen.findByText('Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.')).toBeTruthy();
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ type: 'upsert', table, record: { patient_nom: 'Awa Loemba', version_enregistrement: 1 } });
    expect(await readRecords(table)).toEqual([]);
  });
});

describe('date input', () => {
  it('masks typing, picks from the calendar and closes on Escape', async () => {
    show(shellFor());
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    await screen.findByTestId('champ-date_soin');
    type('date_soin', '31042026');
    expect(field('date_soin').value).toBe('31/04/2026');
    expect(screen.getByTestId('erreur-date-date_soin').textContent).toBe("La date 31/04/2026 n'existe pas dans le calendrier.");
    fireEvent.click(screen.getByTestId('calendrier-date_soin'));
    const panel = await screen.findByTestId('calendrier-popover-date_soin');
    expect((screen.getByTestId('cal-annee-date_soin') as HTMLSelectElement).options.length).toBe(131);
    fireEvent.change(screen.getByTestId('cal-mois-date_soin'), { target: { value: '1' } });
    fireEvent.change(screen.getByTestId('cal-annee-date_soin'), { target: { value: '2024' } });
    fireEvent.click(screen.getByTestId('cal-mois-precedent-date_soin'));
    fireEvent.click(screen.getByTestId('cal-mois-precedent-date_soin'));
    fireEvent.click(within(panel).getByText('31'));
    expect(field('date_soin').value).toBe('31/12/2023');
    fireEvent.click(screen.getByTestId('calendrier-date_soin'));
    fireEvent.click(screen.getByTestId('cal-mois-suivant-date_soin'));
    fireEvent.click(screen.getByTestId('cal-mois-suivant-date_soin'));
    fireEvent.click(within(screen.getByTestId('calendrier-popover-date_soin')).getByText('29'));
    expect(field('date_soin').value).toBe('29/02/2024');
    expect(screen.queryByTestId('erreur-date-date_soin')).toBeNull();
    fireEvent.click(screen.getByTestId('calendrier-date_soin'));
    fireEvent.keyDown(screen.getByTestId('calendrier-popover-date_soin'), { key: 'Escape' });
    expect(screen.queryByTestId('calendrier-popover-date_soin')).toBeNull();
  });

  it('closes the calendar on the back event and on a press outside the field', async () => {
    show(shellFor());
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    await screen.findByTestId('champ-date_soin');
    const panel = () => screen.queryByTestId('calendrier-popover-date_soin');
    fireEvent.click(screen.getByTestId('calendrier-date_soin'));
    await screen.findByTestId('calendrier-popover-date_soin');
    act(() => {
      document.dispatchEvent(new Event('kuvela-back-cal'));
    });
    expect(panel()).toBeNull();
    fireEvent.click(screen.getByTestId('calendrier-date_soin'));
    fireEvent.mouseDown(field('date_soin'));
    expect(panel()).not.toBeNull();
    fireEvent.mouseDown(field('patient_nom'));
    expect(panel()).toBeNull();
  });
});
