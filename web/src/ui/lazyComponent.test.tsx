import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { lazyComponent, LOAD_FAILED_TEXT, WAIT_SHOWN_AFTER_MS, WAIT_TEXT } from './lazyComponent';

afterEach(cleanup);

function Greeting({ name }: { name: string }) {
  return <p data-testid="salut">Bonjour {name}</p>;
}

/** A load the test settles by hand, as a slow or broken network would. */
function controlledLoads() {
  const pending: { resolve(c: typeof Greeting): void; reject(e: Error): void }[] = [];
  const load = vi.fn(
    () =>
      new Promise<typeof Greeting>((resolve, reject) => {
        pending.push({ resolve, reject });
      }),
  );
  return { load, pending };
}

const status = () => screen.getByTestId('chargement-partie');

describe('a part loaded at its first drawing', () => {
  it('waits quietly, then says it is loading, says a failure in French and loads again on retry', async () => {
    const { load, pending } = controlledLoads();
    const Lazy = lazyComponent(load);
    render(<Lazy name="Awa" />);
    expect(status().getAttribute('role')).toBe('status');
    expect(status().textContent).toBe('');
    await waitFor(() => expect(status().textContent).toBe(WAIT_TEXT), { timeout: WAIT_SHOWN_AFTER_MS * 4 });

    pending[0].reject(new Error('Failed to fetch dynamically imported module'));
    const failure = await screen.findByTestId('echec-chargement-partie');
    expect(failure.textContent).toContain(LOAD_FAILED_TEXT);
    expect(failure.closest('[role="alert"]')).not.toBeNull();
    expect(status().textContent).toBe('');

    fireEvent.click(screen.getByTestId('btn-reessayer-chargement'));
    expect(load).toHaveBeenCalledTimes(2);
    expect(screen.queryByTestId('echec-chargement-partie')).toBeNull();
    pending[1].resolve(Greeting);
    expect((await screen.findByTestId('salut')).textContent).toBe('Bonjour Awa');
  });

  it('draws at once, without loading again, once loaded ahead or by an earlier drawing', async () => {
    const { load, pending } = controlledLoads();
    const Lazy = lazyComponent(load);
    Lazy.preload();
    const first = render(<Lazy name="Awa" />);
    pending[0].resolve(Greeting);
    await screen.findByTestId('salut');
    first.unmount();
    render(<Lazy name="Jean" />);
    expect(screen.getByTestId('salut').textContent).toBe('Bonjour Jean');
    expect(load).toHaveBeenCalledTimes(1);
  });
});
