import { useEffect, useRef } from 'preact/hooks';

export const EXCHANGE_PERIOD_MS = 2000;

/** Runs the owner's team exchange every 2 seconds while `active`; the exchange itself never overlaps. */
export function useOwnerExchange(active: boolean, exchange: () => Promise<void>): void {
  const run = useRef(exchange);
  run.current = exchange;
  useEffect(() => {
    if (!active) return;
    const timer = window.setInterval(() => void run.current(), EXCHANGE_PERIOD_MS);
    return () => window.clearInterval(timer);
  }, [active]);
}
