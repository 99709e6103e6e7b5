import { cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { REASON_BACKGROUND, REASON_IDLE, useIdleLock } from './sessionLock';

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
    vi.advanceTimersByTime(14 * MINUTE);
    window.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(14 * MINUTE + 50_000);
    expect(lock).not.toHaveBeenCalled();
    vi.advanceTimersByTime(MINUTE);
    expect(lock).toHaveBeenCalledWith(REASON_IDLE);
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
    expect(lock).toHaveBeenCalledWith(REASON_BACKGROUND);
  });

  it('does nothing while the session is not open', () => {
    const lock = vi.fn();
    render(<Probe active={false} lock={lock} />);
    vi.advanceTimersByTime(60 * MINUTE);
    expect(lock).not.toHaveBeenCalled();
  });
});
