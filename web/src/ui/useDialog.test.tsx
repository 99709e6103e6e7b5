import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useDialog } from './useDialog';

interface DialogProps {
  name: string;
  onClose(): void;
  initialFocus?: string;
  children?: ComponentChildren;
}

function Dialog({ name, onClose, initialFocus, children }: DialogProps) {
  const ref = useDialog({ onClose, initialFocus });
  return (
    <div ref={ref} role="dialog" aria-label={name} tabIndex={-1}>
      <button type="button">{`${name} premier`}</button>
      <button type="button" disabled>{`${name} inactif`}</button>
      <button type="button" data-safe>{`${name} sûr`}</button>
      {children}
      <button type="button">{`${name} dernier`}</button>
    </div>
  );
}

/** A page with a button that opens a dialog, which can open a second one. */
function Page({ onClose = () => undefined, initialFocus }: { onClose?(): void; initialFocus?: string }) {
  const [open, setOpen] = useState(0);
  return (
    <div>
      <header>
        <button type="button" onClick={() => setOpen(1)}>Ouvrir</button>
      </header>
      <main>
        <p>Contenu</p>
        {open >= 1 && (
          <Dialog
            name="A"
            initialFocus={initialFocus}
            onClose={() => {
              onClose();
              setOpen(0);
            }}
          >
            <button type="button" onClick={() => setOpen(2)}>
              Second
            </button>
          </Dialog>
        )}
      </main>
      {open === 2 && <Dialog name="B" onClose={() => setOpen(1)} />}
      <span data-dialog-keep>voile</span>
    </div>
  );
}

const button = (name: string) => screen.getByRole('button', { name, hidden: true });
const focused = () => (document.activeElement as HTMLElement | null)?.textContent;
const press = (key: string, shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key, shiftKey });

function openFirst(props: Parameters<typeof Page>[0] = {}) {
  render(<Page {...props} />);
  button('Ouvrir').focus();
  fireEvent.click(button('Ouvrir'));
}

afterEach(cleanup);

describe('useDialog', () => {
  it.each([
    ['the first control without a safe one named', undefined, 'A premier'],
    ['the safe control when one is named', '[data-safe]', 'A sûr'],
  ])('focuses %s on open', (_, initialFocus, expected) => {
    openFirst({ initialFocus });
    expect(focused()).toBe(expected);
  });

  it.each([
    ['Tab from the last control', 'A dernier', false, 'A premier'],
    ['Shift+Tab from the first control', 'A premier', true, 'A dernier'],
    ['Tab from the page body', null, false, 'A premier'],
    ['Shift+Tab from the page body', null, true, 'A dernier'],
  ])('keeps %s inside the dialog', (_, from, shift, expected) => {
    openFirst();
    if (from) button(from).focus();
    else (document.activeElement as HTMLElement).blur();
    press('Tab', shift);
    expect(focused()).toBe(expected);
  });

  it('makes the rest of the page inert while open, except a kept scrim, and restores it on close', () => {
    const onClose = vi.fn();
    openFirst({ onClose });
    const header = screen.getByRole('banner', { hidden: true });
    expect(header.inert).toBe(true);
    expect(screen.getByText('Contenu').inert).toBe(true);
    expect(screen.getByText('voile').inert).toBe(false);
    expect(screen.getByRole('dialog').inert).toBe(false);

    press('Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(header.inert).toBe(false);
    expect(screen.getByText('Contenu').inert).toBe(false);
    expect(focused()).toBe('Ouvrir');
  });

  it('lets only the innermost dialog answer Escape and Tab, and gives each layer back in turn', () => {
    const onClose = vi.fn();
    openFirst({ onClose });
    const second = button('Second');
    second.focus();
    fireEvent.click(second);
    expect(focused()).toBe('B premier');
    const outer = screen.getByRole('dialog', { name: 'A', hidden: true });
    expect(outer.closest('main')!.inert).toBe(true);

    press('Tab', true);
    expect(focused()).toBe('B dernier');
    press('Escape');
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog', { name: 'B' })).toBeNull();
    expect(outer.closest('main')!.inert).toBe(false);
    expect(focused()).toBe('Second');

    press('Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(focused()).toBe('Ouvrir');
  });

  it('leaves the focus where the user put it when the dialog closes because of a press elsewhere', () => {
    const { rerender } = render(<Page />);
    button('Ouvrir').focus();
    fireEvent.click(button('Ouvrir'));
    const elsewhere = document.createElement('input');
    document.body.append(elsewhere);
    elsewhere.focus();
    rerender(<div />);
    expect(document.activeElement).toBe(elsewhere);
    elsewhere.remove();
  });
});
