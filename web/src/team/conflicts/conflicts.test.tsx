import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConflictDialog, ConflictQueue, conflictRows, type SyncConflict } from '.';
import { moduleNameOf, versionOf } from './conflictRows';

const conflict = (id: string, local: Record<string, unknown>, distant: Record<string, unknown>): SyncConflict => ({
  id,
  table: 'consultations_soins',
  local: { id, ...local },
  distant: { id, ...distant },
  source: 'wifi',
});

afterEach(cleanup);

describe('conflict queue', () => {
  it('keeps every batch in arrival order until each is resolved', () => {
    const queue = new ConflictQueue();
    const seen: string[][] = [];
    queue.subscribe((list) => seen.push(list.map((c) => c.id)));
    queue.add([conflict('a', {}, {}), conflict('b', {}, {})]);
    queue.add([]);
    queue.add([conflict('c', {}, {})]);
    expect(queue.list.map((c) => c.id)).toEqual(['a', 'b', 'c']);
    queue.shift();
    expect(queue.list.map((c) => c.id)).toEqual(['b', 'c']);
    // An empty batch tells no one: the dialog does not redraw for nothing.
    expect(seen).toEqual([['a', 'b'], ['a', 'b', 'c'], ['b', 'c']]);
  });
});

describe('conflict rows', () => {
  it('lists the business fields of both sides, marks the differences and leaves system fields out', () => {
    const rows = conflictRows(
      conflict(
        'r1',
        { patient_nom: 'Awa', notes: 'moi', version_enregistrement: 4, op_uuid: 'x', modifie_le: 't1' },
        { patient_nom: 'Awa', montant_verse: 2000, notes: null, version_enregistrement: 5, op_uuid: 'y' },
      ),
    );
    expect(rows.map((r) => [r.cle, r.local, r.distant, r.differe])).toEqual([
      ['patient_nom', 'Awa', 'Awa', false],
      ['notes', 'moi', '—', true],
      ['montant_verse', '—', '2000', true],
    ]);
    expect(rows[0]!.libelle).not.toBe('patient_nom');
  });

  it.each([
    [{ version_enregistrement: 7 }, 7],
    [{ version_enregistrement: '3' }, 3],
    [{}, 1],
    [{ version_enregistrement: 'abc' }, 1],
  ])('reads the version of %j as %i', (record, version) => {
    expect(versionOf(record)).toBe(version);
  });

  it('names a module by its table, and an unknown table by itself', () => {
    expect(moduleNameOf('consultations_soins')).not.toBe('consultations_soins');
    expect(moduleNameOf('inconnue')).toBe('inconnue');
  });
});

describe('conflict dialog', () => {
  const two = [
    conflict('r1', { notes: 'ma version', version_enregistrement: 4 }, { notes: 'la leur', version_enregistrement: 5 }),
    conflict('r2', { notes: 'autre' }, { notes: 'autre distante' }),
  ];

  it('shows the first conflict with both versions and hands the chosen side over once', async () => {
    let finish!: () => void;
    const onResolve = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    render(<ConflictDialog conflicts={two} onResolve={onResolve} onPostpone={vi.fn()} />);
    const dialog = screen.getByTestId('modal-conflits-sync');
    expect(dialog.textContent).toContain('Conflit de synchronisation (2 restants)');
    expect(dialog.textContent).toContain('ma version');
    expect(dialog.textContent).toContain('la leur');
    expect(dialog.textContent).toContain('Ma version locale (v4)');
    expect(dialog.textContent).toContain('Version distante / Maître (v5)');
    fireEvent.click(screen.getByTestId('conflit-garder-local'));
    expect(onResolve).toHaveBeenCalledWith(two[0], 'local');
    // While the choice is being stored, neither choice can be sent a second time.
    expect((screen.getByTestId('conflit-garder-local') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId('conflit-prendre-distant') as HTMLButtonElement).disabled).toBe(true);
    finish();
    await waitFor(() => expect((screen.getByTestId('conflit-prendre-distant') as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByTestId('conflit-prendre-distant'));
    expect(onResolve).toHaveBeenLastCalledWith(two[0], 'distant');
  });

  it.each([
    ['Reporter', () => fireEvent.click(screen.getByTestId('conflit-reporter'))],
    ['Escape', () => fireEvent.keyDown(screen.getByTestId('modal-conflits-sync'), { key: 'Escape' })],
  ])('%s postpones without choosing a side', (_name, act) => {
    const onResolve = vi.fn(async () => undefined);
    const onPostpone = vi.fn();
    render(<ConflictDialog conflicts={two} onResolve={onResolve} onPostpone={onPostpone} />);
    act();
    expect(onPostpone).toHaveBeenCalledTimes(1);
    expect(onResolve).not.toHaveBeenCalled();
  });

  it('draws nothing without a conflict', () => {
    const { container } = render(<ConflictDialog conflicts={[]} onResolve={vi.fn()} onPostpone={vi.fn()} />);
    expect(container.innerHTML).toBe('');
  });
});
