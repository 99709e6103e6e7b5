export const PHONE_MAX_WIDTH = 639;
export const WIDE_MIN_WIDTH = 1024;

export interface WindowMetrics {
  width?: number;
  documentWidth?: number;
  height?: number;
  coarsePointer: boolean;
}

function usable(n: number | undefined): n is number {
  return typeof n === 'number' && Number.isFinite(n) && n > 0;
}

/** Small windows, and landscape phones whose height is what makes them small. */
export function isPhoneLayout(m: WindowMetrics = currentMetrics()): boolean {
  const width = usable(m.width) ? m.width : usable(m.documentWidth) ? m.documentWidth : 1024;
  const height = usable(m.height) ? m.height : 800;
  if (width <= PHONE_MAX_WIDTH) return true;
  return m.coarsePointer && height <= 500 && width <= 920;
}

export function currentMetrics(): WindowMetrics {
  let coarsePointer = false;
  try {
    coarsePointer = window.matchMedia?.('(pointer: coarse)').matches ?? false;
  } catch {
    coarsePointer = false;
  }
  return {
    width: window.innerWidth,
    documentWidth: document.documentElement?.clientWidth,
    height: window.innerHeight,
    coarsePointer,
  };
}

const TEXT_INPUT_EXCLUDED = new Set(['checkbox', 'radio', 'range', 'file', 'button', 'submit', 'reset', 'color']);

/** Whether the focused element brings up the on-screen keyboard of a phone. */
export function isTextEntry(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return false;
  return !TEXT_INPUT_EXCLUDED.has(((el as HTMLInputElement).type || 'text').toLowerCase());
}

export function keyboardLikelyOpen(
  windowWidth: number,
  windowHeight: number,
  viewportHeight: number,
  focused: Element | null,
): boolean {
  if (windowWidth >= 640) return false;
  return viewportHeight < windowHeight * 0.78 || isTextEntry(focused);
}
