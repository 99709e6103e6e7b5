// A part of the page that loads when it is first drawn, so that its code stays out of the
// start-up script. A phone fetches it over the centre's Wi-Fi, which can be slow or drop:
// a long load shows a wait, a failed one a French error with a way to try again.

import type { ComponentType, FunctionComponent } from 'preact';
import { useEffect, useState } from 'preact/hooks';

/** A load shorter than this shows nothing, so a fast one does not flash a wait. */
export const WAIT_SHOWN_AFTER_MS = 300;
export const WAIT_TEXT = 'Chargement…';
export const LOAD_FAILED_TEXT = "Cette partie de l'application n'a pas pu être chargée. Vérifiez la connexion, puis réessayez.";

type Phase = 'loading' | 'waiting' | 'failed';

/** A component that loads its code when first drawn, or earlier when asked to. */
export type LazyComponent<P extends object> = FunctionComponent<P> & { preload(): void };

export function lazyComponent<P extends object>(load: () => Promise<ComponentType<P>>): LazyComponent<P> {
  // Loaded once for the whole page: later drawings use it at once. A failed load is
  // forgotten, so that the next attempt fetches again.
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const start = () => {
    loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    );
    return loading;
  };

  function LazyPart(props: P) {
    const [Part, setPart] = useState<ComponentType<P> | null>(() => loaded);
    const [phase, setPhase] = useState<Phase>('loading');
    const [attempt, setAttempt] = useState(0);

    useEffect(() => {
      if (Part) return;
      let current = true;
      const wait = setTimeout(() => current && setPhase('waiting'), WAIT_SHOWN_AFTER_MS);
      start()
        .then(
          (component) => current && setPart(() => component),
          () => current && setPhase('failed'),
        )
        .finally(() => clearTimeout(wait));
      return () => {
        current = false;
        clearTimeout(wait);
      };
    }, [attempt]);

    if (Part) return <Part {...props} />;
    return (
      <div class="kuvela-lazy-part">
        {/* The live regions exist before their text, so screen readers announce it. */}
        <p role="status" data-testid="chargement-partie">
          {phase === 'waiting' ? WAIT_TEXT : ''}
        </p>
        <div role="alert">
          {phase === 'failed' && (
            <div class="kuvela-error kuvela-lazy-failed" data-testid="echec-chargement-partie">
              <span>{LOAD_FAILED_TEXT}</span>
              <button
                type="button"
                class="kuvela-btn"
                data-testid="btn-reessayer-chargement"
                onClick={() => {
                  setPhase('loading');
                  setAttempt((n) => n + 1);
                }}
              >
                Réessayer
              </button>
            </div>
          )}
        </div>
      </div>
    );
  }
  LazyPart.preload = () => void start().catch(() => undefined);
  return LazyPart;
}
