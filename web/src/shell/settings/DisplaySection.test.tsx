import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ShellContext, type ShellApi } from '../../app';
import { applyDisplayPrefs } from '../displayPrefs';
import { DisplaySection } from './DisplaySection';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

function section(phoneLayout: boolean) {
  const shell = { phoneLayout, account: null, notifyDataChanged: vi.fn() } as unknown as ShellApi;
  return (
    <ShellContext.Provider value={shell}>
      <DisplaySection shell={shell} show={vi.fn()} message="" closeMessage={vi.fn()} openBackup={vi.fn()} />
    </ShellContext.Provider>
  );
}

const sliders = () =>
  ['slider-hauteur-champs', 'slider-espacement-libelle'].map((id) => (screen.getByTestId(id) as HTMLInputElement).value);

describe('display sliders', () => {
  it('follow the layout when the window crosses the phone width while they are shown', () => {
    applyDisplayPrefs({ hauteurChampPx: 52, espacementLibellePx: 12, personnaliseParUtilisateur: true }, false, null);
    applyDisplayPrefs({ hauteurChampPx: 46, espacementLibellePx: 4, personnaliseParUtilisateur: true }, true, null);
    const { rerender } = render(section(false));
    expect(sliders()).toEqual(['52', '12']);
    rerender(section(true));
    expect(sliders()).toEqual(['46', '4']);
    expect(screen.getByText('Hauteur (46 dp)')).toBeTruthy();
    rerender(section(false));
    expect(sliders()).toEqual(['52', '12']);
  });
});
