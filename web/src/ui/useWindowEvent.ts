import { useLayoutEffect, useRef } from 'preact/hooks';

/**
 * Listens for a page event from the moment the component is on the page (a layout effect,
 * not one deferred to after painting) until it leaves; the latest handler answers.
 */
export function useWindowEvent(name: string, handler: (event: Event) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useLayoutEffect(() => {
    const listener = (event: Event) => latest.current(event);
    window.addEventListener(name, listener);
    return () => window.removeEventListener(name, listener);
  }, [name]);
}
