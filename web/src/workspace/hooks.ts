import { useEffect, useRef, useState } from 'preact/hooks';

function currentWidth(): number {
  return window.innerWidth || document.documentElement.clientWidth || 1024;
}

/** The window width, re-read on every resize and orientation change. */
export function useWindowWidth(): number {
  const [width, setWidth] = useState(currentWidth);
  useEffect(() => {
    const update = () => setWidth(currentWidth());
    window.addEventListener('resize', update);
    window.addEventListener('orientationchange', update);
    // The listeners come after the first paint: a resize between the first
    // render and now would otherwise leave the layout of the old width.
    update();
    return () => {
      window.removeEventListener('resize', update);
      window.removeEventListener('orientationchange', update);
    };
  }, []);
  return width;
}

export const PHONE_MAX_WIDTH = 639;

/**
 * Listens for a page event wherever it is dispatched (window, document or an
 * element): the capture phase on the window sees them all.
 */
export function usePageEvent(name: string, handler: (event: Event) => void, active = true): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!active) return undefined;
    const listener = (event: Event) => latest.current(event);
    window.addEventListener(name, listener, true);
    return () => window.removeEventListener(name, listener, true);
  }, [name, active]);
}
