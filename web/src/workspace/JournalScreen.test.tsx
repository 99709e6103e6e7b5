import 'fake-indexeddb/auto';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { defaultProfile, ShellContext, type ShellApi } from '../app';
import { appendAuditEntry } from '../core';
import { resetDatabase } from '../core/testSupport';
import { JournalScreen } from './JournalScreen';

beforeEach(resetDatabase);
afterEach(cleanup);

describe('JournalScreen', () => {
  it('shows how far the chain check has gone while it runs, then its result', async () => {
    for (let i = 0; i < 1500; i++) await appendAuditEntry('admin', 'CREATION', `consultations_soins:r${i}`, 'version=1');
    const shell = { profile: defaultProfile(), identifiant: 'chef' } as unknown as ShellApi;
    render(
      <ShellContext.Provider value={shell}>
        <JournalScreen />
      </ShellContext.Provider>,
    );
    fireEvent.click(screen.getByTestId('btn-verifier-journal'));

    const progress = await screen.findByTestId('progression-journal');
    expect(progress.getAttribute('role')).toBe('status');
    await waitFor(() => expect(progress.textContent).toContain('1000 / 1500 entrées'));
    expect(screen.getByTestId('btn-verifier-journal').hasAttribute('disabled')).toBe(true);
    expect((await screen.findByTestId('resultat-journal')).textContent).toBe('Chaîne SHA-256 intacte (1500 entrées).');
    expect(screen.queryByTestId('progression-journal')).toBeNull();
  });
});
