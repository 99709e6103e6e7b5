import { cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useIdleLock } from './sessionLock';

function Probe({ active, lock }: { active: boolean; lock: (reason: string) => void }) {
  useIdleLock(active, lock, 0);
  return null;
}

const MINUTE = 60_000;

function setVisibility(state: 'hidden' | 'visible') {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setVisibility('visible');
});

describe('inactivity lock', () => {
  it('locks within 15 s after 15 minutes without a pointer or key press', () => {
    const lock = vi.fn();
    render(<Probe active lock={lock} />);
    // The last key press falls between two whole minutes, so a check once a minute comes too late.
    vi.advanceTimersByTime(14 * MINUTE + 7_000);
    window.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(15 * MINUTE - 1);
    expect(lock).not.toHaveBeenCalled();
    vi.advanceTimersByTime(15_000);
    expect(lock).toHaveBeenCalledWith("Verrouillage automatique après 15 minutes d'inactivité.");
  });

  it('locks at once on return after 15 minutes in the background, not after a short absence', () => {
    const lock = vi.fn();
    render(<Probe active lock={lock} />);
    setVisibility('hidden');
    vi.setSystemTime(Date.now() + 5 * MINUTE);
    setVisibility('visible');
    expect(lock).not.toHaveBeenCalled();
    setVisibility('hidden');
    vi.setSystemTime(Date.now() + 15 * MINUTE);
    setVisibility('visible');
    expect(lock).toHaveBeenCalledWith('Verrouillage automatique après 15 minutes en arrière-plan.');
  });

  it('does nothing while the session is not open', () => {
    const lock = vi.fn();
    render(<Probe active={false} lock={lock} />);
    vi.advanceTimersByTime(60 * MINUTE);
    expect(lock).not.toHaveBeenCalled();
  });
});
