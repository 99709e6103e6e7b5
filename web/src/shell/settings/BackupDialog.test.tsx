import 'fake-indexeddb/auto';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetDatabase } from '../../core/testSupport';
import { defaultProfile, ShellContext, type ShellApi } from '../../app';
import { BackupDialog } from './BackupDialog';

const scope = globalThis as Record<string, unknown>;
const PHRASE = 'phrase-du-centre';

/** A desktop host that begins and abandons saves, as the real one does when the pieces fail. */
function hostAnswering() {
  const calls: string[] = [];
  scope.__KUVELA__ = {
    core: {
      invoke: async (command: string) => {
        calls.push(command);
        return command === 'enregistrement_debuter' ? 'j1' : null;
      },
    },
  };
  return calls;
}

function showExport() {
  const onDone = vi.fn();
  const shell = { profile: defaultProfile(), identifiant: 'chef' } as unknown as ShellApi;
  render(
    <ShellContext.Provider value={shell}>
      <BackupDialog mode="exporter" onClose={vi.fn()} onDone={onDone} />
    </ShellContext.Provider>,
  );
  return onDone;
}

function typePhrases(phrase: string, repeated: string) {
  fireEvent.input(screen.getByTestId('input-phrase-sauvegarde'), { target: { value: phrase } });
  fireEvent.input(screen.getByTestId('input-phrase-sauvegarde-confirmation'), { target: { value: repeated } });
  fireEvent.click(screen.getByTestId('confirmer-sauvegarde'));
}

beforeEach(resetDatabase);
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  delete scope.__KUVELA__;
});

describe('backup export dialog', () => {
  it('asks for the pass-phrase twice and seals nothing until both agree', async () => {
    const calls = hostAnswering();
    const onDone = showExport();
    typePhrases(PHRASE, 'phrase-du-centrE');
    expect(screen.getByTestId('erreur-sauvegarde').textContent).toBe(
      'Les deux phrases secrètes ne sont pas identiques : saisissez-les à nouveau.',
    );
    expect(screen.getByTestId('input-phrase-sauvegarde-confirmation').getAttribute('aria-invalid')).toBe('true');
    await new Promise((r) => setTimeout(r, 50));
    expect(calls).toEqual([]);
    expect(onDone).not.toHaveBeenCalled();
  });

  it('stays open with the reason when the encryption fails on the way to the host', async () => {
    const calls = hostAnswering();
    vi.spyOn(crypto.subtle, 'encrypt').mockRejectedValue(new Error('Chiffrement impossible sur cet appareil.'));
    const onDone = showExport();
    typePhrases(PHRASE, PHRASE);
    await waitFor(() => expect(screen.getByTestId('erreur-sauvegarde').textContent).toBe('Chiffrement impossible sur cet appareil.'), {
      timeout: 5000,
    });
    expect(screen.getByTestId('modal-sauvegarde')).toBeTruthy();
    expect(onDone).not.toHaveBeenCalled();
    expect(calls).toContain('enregistrement_abandonner');
  });
});
