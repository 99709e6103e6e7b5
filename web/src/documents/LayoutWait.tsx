// Laying a long document out takes a moment: the viewer's place says so until it is ready.

import { useEffect, useState } from 'preact/hooks';

export const LAYING_OUT = 'Mise en page du document A4…';
export const LAYOUT_FAILED = 'Mise en page impossible : le document ne peut pas être affiché.';

export interface LaidOut<T> {
  /**
   * The document of the latest inputs once laid out; meanwhile the one laid out before,
   * when it was for the same request (the first input), else null.
   */
  laidOut: T | null;
  /** The latest inputs are still being laid out. */
  pending: boolean;
  failed: boolean;
}

/**
 * Lays a document out after the page has shown that it is doing so: composing a list
 * of thousands of records holds the page long enough that a click would otherwise
 * seem ignored. The work waits for a frame, so that the notice is painted first.
 */
export function useLaidOut<T>(layOut: () => T, inputs: readonly unknown[]): LaidOut<T> {
  const request = inputs[0];
  const [state, setState] = useState<LaidOut<T> & { request?: unknown }>({ laidOut: null, pending: true, failed: false });
  useEffect(() => {
    setState((s) => (s.pending ? s : { ...s, pending: true }));
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        try {
          setState({ laidOut: layOut(), pending: false, failed: false, request });
        } catch {
          setState({ laidOut: null, pending: false, failed: true, request });
        }
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, inputs);
  const sameRequest = state.request === request;
  return { laidOut: sameRequest ? state.laidOut : null, pending: state.pending || !sameRequest, failed: sameRequest && state.failed };
}

/** Where the viewer is about to open: what is happening, announced to screen readers. */
export function LayoutWait({ failed }: { failed: boolean }) {
  return (
    <div class="kuvela-doc-wait-bg">
      <p class="kuvela-doc-wait" role="status" aria-live="polite" data-testid="doc-mise-en-page">
        {!failed && <span class="kuvela-spinner" aria-hidden="true" />}
        {failed ? LAYOUT_FAILED : LAYING_OUT}
      </p>
    </div>
  );
}
