import { useEffect, useRef } from 'preact/hooks';

/** Listens for a page event while the component is shown; the latest handler answers. */
export function useWindowEvent(name: string, handler: (event: Event) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    const listener = (event: Event) => latest.current(event);
    window.addEventListener(name, listener);
    return () => window.removeEventListener(name, listener);
  }, [name]);
}
