import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { deriveSecretHash, type TeamAccount } from '../core';
import { UnlockScreen } from './UnlockScreen';

const SALT = '00112233445566778899aabbccddeeff';
let owner: TeamAccount;

beforeAll(async () => {
  owner = {
    id: 'a1',
    identifiant: 'proprietaire',
    nom_affiche: 'Awa',
    nom_complet: 'Awa Mabiala',
    role: 'proprietaire',
    sel_hex: SALT,
    pin_hash_hex: await deriveSecretHash('482915', SALT),
    actif: true,
    cree_le: '2026-12-01T08:00:00.000Z',
  };
});

afterEach(() => {
  cleanup();
  localStorage.clear();
});

const pin = () => screen.getByTestId('login-pin') as HTMLInputElement;
/** Texts that a screen reader would announce: alerts and polite live regions. */
const announced = () =>
  [...document.querySelectorAll('[role="alert"], [role="status"], [aria-live="polite"], [aria-live="assertive"]')]
    .map((el) => el.textContent ?? '')
    .filter(Boolean);

describe('unlock screen for keyboard and screen reader users', () => {
  it('starts on the PIN field, and a wrong PIN is announced once, tied to the field, with the focus back there', async () => {
    const onUnlocked = vi.fn();
    render(<UnlockScreen accounts={[owner]} reason="" onUnlocked={onUnlocked} />);
    expect(document.activeElement).toBe(pin());
    expect(pin().required).toBe(true);

    fireEvent.input(pin(), { target: { value: '111111' } });
    screen.getByTestId('bouton-deverrouiller').focus();
    fireEvent.click(screen.getByTestId('bouton-deverrouiller'));
    const message = await screen.findByTestId('message-connexion', undefined, { timeout: 15000 });
    expect(message.textContent).toBe('Code PIN incorrect. Veuillez réessayer.');
    expect(announced().filter((text) => /erron|incorrect/i.test(text))).toEqual(['Code PIN incorrect. Veuillez réessayer.']);
    expect(pin().getAttribute('aria-invalid')).toBe('true');
    expect(pin().getAttribute('aria-describedby')).toBe(message.id);
    await waitFor(() => expect(document.activeElement).toBe(pin()));
    expect(onUnlocked).not.toHaveBeenCalled();
  });

  it('ties an unknown account to the account field, not the PIN', async () => {
    render(<UnlockScreen accounts={[owner]} reason="" onUnlocked={vi.fn()} />);
    const account = screen.getByTestId('login-identifiant') as HTMLInputElement;
    fireEvent.input(account, { target: { value: 'inconnu' } });
    fireEvent.input(pin(), { target: { value: '482915' } });
    fireEvent.click(screen.getByTestId('bouton-deverrouiller'));
    const message = await screen.findByTestId('message-connexion', undefined, { timeout: 15000 });
    expect(message.textContent).toBe('Identifiant introuvable sur cet appareil.');
    expect(account.getAttribute('aria-invalid')).toBe('true');
    expect(account.getAttribute('aria-describedby')).toBe(message.id);
    expect(pin().hasAttribute('aria-invalid')).toBe(false);
    expect(document.activeElement).toBe(account);
  });
});
