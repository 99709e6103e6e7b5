import 'fake-indexeddb/auto';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { readLatestAuditEntries, writeAccount, writeRecord } from '../core';
import { resetDatabase } from '../core/testSupport';
import { AppShell } from './AppShell';
import { createOwner } from './data';
import { defaultProfile } from './profile';

const back = () => window.dispatchEvent(new Event('kuvela-back'));
const shown = (id: string) => screen.queryByTestId(id) !== null;

async function ownerSignedIn() {
  const owner = await createOwner('chef', '123456', { ...defaultProfile(), nomOrganisme: 'CSI Test' });
  sessionStorage.setItem('kuvela-session-uid', owner.id);
  return owner;
}

beforeEach(async () => {
  localStorage.clear();
  sessionStorage.clear();
  await resetDatabase();
});
afterEach(cleanup);

describe('start-up faces', () => {
  it('opens the assistant on a new device and the dashboard once the owner exists', async () => {
    render(<AppShell />);
    fireEvent.input(await screen.findByTestId('champ-pin'), { target: { value: '654321' } });
    fireEvent.change(screen.getByTestId('champ-pays'), { target: { value: 'CD' } });
    fireEvent.click(screen.getByTestId('bouton-creer-proprietaire'));
    await screen.findByTestId('ecran-accueil', {}, { timeout: 5000 });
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
    back();
    await new Promise((r) => setTimeout(r, 50));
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
    back();
    await new Promise((r) => setTimeout(r, 50));
    expect(shown('ecran-accueil')).toBe(true);

    fireEvent.click(screen.getByTestId('bouton-verrouiller'));
    await screen.findByText('Session verrouillée manuellement.');
    expect(sessionStorage.getItem('kuvela-session-uid')).toBeNull();
  });
});
