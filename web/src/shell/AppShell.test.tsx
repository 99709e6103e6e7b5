import 'fake-indexeddb/auto';
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appendAuditEntry, closeDatabase, deriveSecretHash, readLatestAuditEntries, readRecords, writeAccount, writeRecord } from '../core';
import { resetDatabase } from '../core/testSupport';
import { AppShell } from './AppShell';
import { createOwner, defaultProfile } from '../app';
import { forgetViewMemory } from '../workspace/viewMemory';

// Faces and screens load when first shown: their first compilation here can outlast the default wait.
configure({ asyncUtilTimeout: 5000 });

const back = () => window.dispatchEvent(new Event('kuvela-back'));

/**
 * A back request on a screen with nothing left to close: returns once the shell
 * has taken it to its last step (asking an open module, which raises its event)
 * and rendered whatever that step changed.
 */
async function backAtTheEndOfTheChain() {
  let asked = false;
  const seen = () => {
    asked = true;
  };
  window.addEventListener('kuvela-back-module', seen);
  try {
    await act(() => {
      back();
    });
  } finally {
    window.removeEventListener('kuvela-back-module', seen);
  }
  expect(asked).toBe(true);
}
const shown = (id: string) => screen.queryByTestId(id) !== null;

async function ownerSignedIn() {
  const owner = await createOwner('chef', '123456', { ...defaultProfile(), nomOrganisme: 'CSI Test' });
  sessionStorage.setItem('kuvela-session-uid', owner.id);
  return owner;
}

async function operatorAccount(identifiant: string, pin: string) {
  const sel = '00112233445566778899aabbccddeeff';
  await writeAccount({
    id: `id-${identifiant}`,
    identifiant,
    nom_affiche: identifiant,
    nom_complet: identifiant,
    role: 'operateur',
    sel_hex: sel,
    pin_hash_hex: await deriveSecretHash(pin, sel),
    actif: true,
    cree_le: new Date().toISOString(),
  });
}

async function unlockAs(identifiant: string, pin: string) {
  fireEvent.change(await screen.findByTestId('login-identifiant'), { target: { value: identifiant } });
  fireEvent.input(screen.getByTestId('login-pin'), { target: { value: pin } });
  fireEvent.click(screen.getByTestId('bouton-deverrouiller'));
  await waitFor(() => expect(screen.queryByTestId('ecran-connexion')).toBeNull(), { timeout: 5000 });
}

beforeEach(async () => {
  localStorage.clear();
  sessionStorage.clear();
  forgetViewMemory();
  await resetDatabase();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('start-up faces', () => {
  it('opens the assistant on a new device and the dashboard once the owner exists', async () => {
    render(<AppShell />);
    fireEvent.input(await screen.findByTestId('champ-pin'), { target: { value: '654321' } });
    fireEvent.change(screen.getByTestId('champ-pays'), { target: { value: 'CD' } });
    fireEvent.click(screen.getByTestId('bouton-creer-proprietaire'));
    await screen.findByTestId('ecran-accueil', {}, { timeout: 10000 });
    expect(screen.getByTestId('ligne-session').textContent).toContain('République démocratique du Congo · CDF');
    const [entry] = await readLatestAuditEntries();
    expect(entry).toMatchObject({ action: 'INITIALISATION', utilisateur: 'proprietaire', details: 'Mon Entreprise' });
  });

  it('opens locked when the session key names a revoked account, which the right PIN cannot unlock', async () => {
    const owner = await ownerSignedIn();
    await writeAccount({ ...owner, actif: false });
    render(<AppShell />);
    await screen.findByTestId('ecran-connexion');
    expect(screen.getByText('Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.')).toBeTruthy();
    fireEvent.input(screen.getByTestId('login-identifiant'), { target: { value: ' CHEF ' } });
    fireEvent.input(screen.getByTestId('login-pin'), { target: { value: '123456' } });
    fireEvent.click(screen.getByTestId('bouton-deverrouiller'));
    expect((await screen.findByTestId('message-connexion')).textContent).toBe('Ce compte a été révoqué par le Propriétaire.');
  });
});

describe('owner creation', () => {
  it('never adds a second owner to a device that holds accounts, and leaves the journal alone', async () => {
    await ownerSignedIn();
    await expect(createOwner('autre', '999999', defaultProfile())).rejects.toThrow('Un compte existe déjà sur cet appareil.');
    const journal = await readLatestAuditEntries();
    expect(journal.map((e) => e.action)).toEqual(['INITIALISATION']);
  });
});

describe('navigation in the main layout', () => {
  it('holds a move away from unsaved input behind the dialog', async () => {
    await ownerSignedIn();
    render(<AppShell />);
    fireEvent.click(await screen.findByTestId('nav-module1'));
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    fireEvent.input(await screen.findByTestId('champ-patient_nom'), { target: { value: 'Awa' } });

    fireEvent.click(screen.getByTestId('nav-module2'));
    await screen.findByTestId('modal-protection-nav');
    fireEvent.click(screen.getByText('Continuer la saisie'));
    expect(shown('modal-protection-nav')).toBe(false);
    expect((screen.getByTestId('champ-patient_nom') as HTMLInputElement).value).toBe('Awa');

    fireEvent.click(screen.getByTestId('nav-module2'));
    await screen.findByTestId('modal-protection-nav');
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(shown('modal-protection-nav')).toBe(false);
    fireEvent.click(screen.getByTestId('nav-module2'));
    fireEvent.click(await screen.findByText('Quitter sans enregistrer'));
    await screen.findByTestId('module-module2');
    expect(shown('champ-patient_nom')).toBe(false);
  });

  it('resolves back requests: drawer, then history, then home, where it stays', async () => {
    await ownerSignedIn();
    render(<AppShell />);
    fireEvent.click(await screen.findByTestId('nav-module3'));
    await screen.findByTestId('module-module3');
    fireEvent.click(screen.getByTestId('nav-aide'));
    await screen.findByTestId('ecran-aide');
    fireEvent.click(screen.getByTestId('bouton-menu-mobile'));
    await screen.findByTestId('drawer-modules');
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(shown('drawer-modules')).toBe(false);
    fireEvent.click(screen.getByTestId('bouton-menu-mobile'));
    await screen.findByTestId('drawer-modules');

    // The web view's own back gesture takes the same chain and never leaves the page.
    expect(window.history.state).toEqual({ kuvelaGuard: 1 });
    window.dispatchEvent(new PopStateEvent('popstate', { state: null }));
    await waitFor(() => expect(shown('drawer-modules')).toBe(false));
    expect(shown('ecran-aide')).toBe(true);
    expect(window.history.state).toEqual({ kuvelaGuard: 1 });
    back();
    await screen.findByTestId('module-module3');
    back();
    await screen.findByTestId('ecran-accueil');
    await backAtTheEndOfTheChain();
    expect(shown('ecran-accueil')).toBe(true);
  });

  it('counts real records only, empties the history when going home, and locks from the padlock', async () => {
    await ownerSignedIn();
    await writeRecord('consultations_soins', { patient_nom: 'Exercice' }, 'chef', true);
    await writeRecord('caisse_centre_soins', { libelle: 'Ticket' }, 'chef');
    render(<AppShell />);
    const total = await screen.findByTestId('kpi-total-fiches');
    await waitFor(() => expect(total.textContent).toBe('1'));
    expect(screen.getByTestId('compte-module1').textContent).toBe('0');
    fireEvent.click(await screen.findByTestId('nav-apropos'));
    fireEvent.click(await screen.findByTestId('nav-module5'));
    await screen.findByTestId('module-module5');
    fireEvent.click(screen.getByTestId('nav-accueil'));
    await screen.findByTestId('ecran-accueil');
    await backAtTheEndOfTheChain();
    expect(shown('ecran-accueil')).toBe(true);

    fireEvent.click(screen.getByTestId('bouton-verrouiller'));
    await screen.findByText('Session verrouillée manuellement.');
    expect(sessionStorage.getItem('kuvela-session-uid')).toBeNull();
  });

  it('keeps the journal list loaded at its opening on back, and reloads it when opened from the menu', async () => {
    await ownerSignedIn();
    render(<AppShell />);
    const rows = () => screen.getByTestId('table-journal').querySelectorAll('tbody tr').length;
    fireEvent.click(await screen.findByTestId('nav-journal'));
    await screen.findByTestId('ecran-journal');
    await waitFor(() => expect(rows()).toBe(1));
    await appendAuditEntry('chef', 'CREATION', 'consultations_soins:r1', '');
    fireEvent.click(screen.getByTestId('nav-apropos'));
    await screen.findByTestId('ecran-apropos');
    back();
    await screen.findByTestId('ecran-journal');
    await new Promise((r) => setTimeout(r, 50));
    expect(rows()).toBe(1);
    fireEvent.click(screen.getByTestId('nav-apropos'));
    fireEvent.click(await screen.findByTestId('nav-journal'));
    await waitFor(() => expect(rows()).toBe(2));
    // Chosen again while it is shown, it loads its latest entries again.
    await appendAuditEntry('chef', 'CREATION', 'consultations_soins:r2', '');
    fireEvent.click(screen.getByTestId('nav-journal'));
    await waitFor(() => expect(rows()).toBe(3));
  });

  it('closes the backup dialog, then puts the waiting conflicts aside, before leaving the screen', async () => {
    await ownerSignedIn();
    const local = await writeRecord('consultations_soins', { patient_nom: 'Local' }, 'chef');
    render(<AppShell />);
    fireEvent.click(await screen.findByTestId('bouton-parametres'));
    fireEvent.click(await screen.findByTestId('btn-exporter-sauvegarde'));
    await screen.findByTestId('modal-sauvegarde');
    back();
    await waitFor(() => expect(shown('modal-sauvegarde')).toBe(false));
    expect(shown('ecran-parametres')).toBe(true);

    fireEvent.click(screen.getByTestId('nav-equipe'));
    const pack = JSON.stringify({ tables: { consultations_soins: [{ ...local, patient_nom: 'Distant' }] }, tombstones: [] });
    fireEvent.change(await screen.findByTestId('input-importer-paquet-sync'), {
      target: { files: [new File([pack], 'sync-csc-1.json', { type: 'application/json' })] },
    });
    await screen.findByTestId('modal-conflits-sync');
    back();
    await waitFor(() => expect(shown('modal-conflits-sync')).toBe(false));
    expect(shown('ecran-equipe')).toBe(true);
  });

  it('shows a package conflict again with the newer local version when the record changed since the import', async () => {
    await ownerSignedIn();
    const local = await writeRecord('consultations_soins', { patient_nom: 'Local' }, 'chef');
    render(<AppShell />);
    fireEvent.click(await screen.findByTestId('nav-equipe'));
    const pack = JSON.stringify({ tables: { consultations_soins: [{ ...local, patient_nom: 'Distant' }] }, tombstones: [] });
    fireEvent.change(await screen.findByTestId('input-importer-paquet-sync'), {
      target: { files: [new File([pack], 'sync-csc-1.json', { type: 'application/json' })] },
    });
    const dialog = await screen.findByTestId('modal-conflits-sync');
    const edited = await writeRecord('consultations_soins', { ...local, op_uuid: '', patient_nom: 'Modifié depuis' }, 'chef');
    fireEvent.click(screen.getByTestId('conflit-garder-local'));
    await waitFor(() => expect(dialog.textContent).toContain('Ma version locale (v2)'));
    expect(dialog.textContent).toContain('Modifié depuis');
    expect((await readRecords('consultations_soins'))[0]).toEqual(edited);
  });

  it('previews the team access statement from the team screen', async () => {
    await ownerSignedIn();
    await operatorAccount('infirm', '222222');
    render(<AppShell />);
    fireEvent.click(await screen.findByTestId('nav-equipe'));
    await screen.findByTestId('ecran-equipe');
    expect(shown('btn-imprimer-equipe')).toBe(true);
    fireEvent.click(screen.getByTestId('btn-pdf-equipe'));
    await screen.findByTestId('visualiseur-a4-interne');
    expect(screen.getByTestId('visualiseur-a4-interne').textContent).toContain('Serveur Wi-Fi local arrêté');
    const rows = [...screen.getByTestId('doc-tableau').querySelectorAll('tbody tr')].map((row) => row.textContent);
    expect(rows).toEqual([expect.stringMatching(/^chef.*—Actif$/), expect.stringMatching(/^infirm.*Actif$/)]);
  });

  it('gives another account neither the held move nor the screens it may not open after a lock', async () => {
    await ownerSignedIn();
    await operatorAccount('infirm', '222222');
    render(<AppShell />);
    fireEvent.click(await screen.findByTestId('nav-journal'));
    await screen.findByTestId('ecran-journal');
    fireEvent.click(screen.getByTestId('nav-module1'));
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    fireEvent.input(await screen.findByTestId('champ-patient_nom'), { target: { value: 'Awa' } });
    fireEvent.click(screen.getByTestId('nav-equipe'));
    await screen.findByTestId('modal-protection-nav');

    fireEvent.click(screen.getByTestId('bouton-verrouiller'));
    await unlockAs('infirm', '222222');
    await screen.findByTestId('ecran-accueil');
    expect(shown('modal-protection-nav')).toBe(false);
    await backAtTheEndOfTheChain();
    expect(shown('ecran-journal')).toBe(false);
    expect(shown('ecran-equipe')).toBe(false);
    expect(shown('ecran-accueil')).toBe(true);
  }, 20000);

  it('brings an edit in progress back after the same account unlocks, and drops it for another', async () => {
    await ownerSignedIn();
    await operatorAccount('infirm', '222222');
    const visit = {
      id: 'r1',
      code_soin: 'CON-1',
      date_soin: '02/03/2026',
      patient_nom: 'Awa',
      age_patient: 29,
      motif_acte: 'Consultation paludisme',
      soignant_nom: 'IDE Kala',
      montant_attendu: 3500,
      montant_verse: 3500,
      statut: 'Traité',
    };
    await writeRecord('consultations_soins', visit, 'chef');
    render(<AppShell />);
    const editAndLock = async () => {
      fireEvent.click(await screen.findByTestId('nav-module1'));
      fireEvent.click(await screen.findByTestId('modifier-ligne-module1'));
      fireEvent.input(await screen.findByTestId('champ-patient_nom'), { target: { value: 'Awa Loemba' } });
      fireEvent.click(screen.getByTestId('bouton-verrouiller'));
      await screen.findByTestId('ecran-connexion');
    };

    await editAndLock();
    await unlockAs('chef', '123456');
    const name = (await screen.findByTestId('champ-patient_nom')) as HTMLInputElement;
    expect(name.value).toBe('Awa Loemba');
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await screen.findByText('Modifications enregistrées.');
    expect((await readRecords('consultations_soins'))[0]).toMatchObject({ patient_nom: 'Awa Loemba', version_enregistrement: 2 });

    await editAndLock();
    await unlockAs('infirm', '222222');
    await screen.findByTestId('ecran-accueil');
    fireEvent.click(screen.getByTestId('nav-module1'));
    await screen.findByTestId('liste-module1');
    expect(shown('champ-patient_nom')).toBe(false);
  }, 30000);

  it('says so when samples cannot be made or records cannot be counted, never showing 0', async () => {
    await ownerSignedIn();
    render(<AppShell />);
    const total = await screen.findByTestId('kpi-total-fiches');
    await waitFor(() => expect(total.textContent).toBe('0'));
    await closeDatabase();
    vi.spyOn(indexedDB, 'open').mockImplementation(() => {
      throw new Error('storage gone');
    });
    fireEvent.click(screen.getByTestId('charger-exemples-accueil'));
    expect(await screen.findByTestId('erreur-exemples-accueil')).toBeTruthy();
    expect(await screen.findByTestId('erreur-compteurs-accueil')).toBeTruthy();
    expect(screen.getByTestId('kpi-total-fiches').textContent).toBe('…');
    expect(screen.getByTestId('compte-module1').textContent).toBe('…');
    expect(shown('charger-exemples-accueil')).toBe(false);
  });
});

describe('team exchange of the main device', () => {
  afterEach(() => {
    delete (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__;
  });

  it('runs an exchange at once after the organisation profile is saved', async () => {
    await ownerSignedIn();
    const commands: string[] = [];
    (globalThis as Record<string, unknown>).__KUVELA_INTERNALS__ = {
      invoke: async (command: string) => {
        commands.push(command);
        if (command === 'etat_serveur_wifi') {
          return JSON.stringify({ actif: true, ip: '127.0.0.1', port: 47820, url_base: 'http://127.0.0.1:47820', sessions: [], revision: 1 });
        }
        if (command === 'lire_mutations_wifi') return JSON.stringify({ mutations: [], sessions: [], revision: 1 });
        return JSON.stringify({ ok: true, revision: 2 });
      },
    };
    render(<AppShell />);
    await screen.findByTestId('ecran-accueil', {}, { timeout: 10000 });
    fireEvent.click(screen.getByTestId('bouton-parametres'));
    fireEvent.input(await screen.findByTestId('param-nom-org'), { target: { value: 'CSI Moungali' } });
    const before = commands.filter((c) => c === 'lire_mutations_wifi').length;
    fireEvent.click(screen.getByTestId('btn-sauver-structure'));
    // Well before the 2-second period.
    await waitFor(() => expect(commands.filter((c) => c === 'lire_mutations_wifi').length).toBeGreaterThan(before), {
      timeout: 1000,
    });
  }, 30000);
});
