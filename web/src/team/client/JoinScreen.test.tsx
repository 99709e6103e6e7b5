import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { JoinScreen } from './JoinScreen';

afterEach(cleanup);

const field = (id: string) => screen.getByTestId(id) as HTMLInputElement;

function renderJoinScreen() {
  render(<JoinScreen organisation="CSI Test" inviteCode="123456" initialMessage="" onSignedIn={() => {}} />);
}

describe('JoinScreen', () => {
  // A browser inserts no character in a field whose maximum length is 0: the identifier
  // must not inherit the limits of the code field it replaces on screen.
  it('takes an identifier of any length after the switch from the code to the direct sign-in, and back', () => {
    renderJoinScreen();
    expect(field('wifi-input-code').maxLength).toBe(6);
    fireEvent.click(screen.getByTestId('onglet-connexion-directe'));
    const identifier = field('wifi-login-identifiant');
    expect([identifier.hasAttribute('maxlength'), identifier.inputMode, identifier.readOnly]).toEqual([false, '', false]);
    fireEvent.input(identifier, { target: { value: 'jean.okemba' } });
    expect(field('wifi-login-identifiant').value).toBe('jean.okemba');

    fireEvent.click(screen.getByTestId('onglet-rejoindre-invite'));
    expect([field('wifi-input-code').maxLength, field('wifi-input-code').value]).toEqual([6, '123456']);
  });
});
