import { useEffect, useRef, useState } from 'preact/hooks';

const FIRST_BATCH = 30;
const NEXT_BATCH = 100;

/**
 * Long lists render their first rows at once and the rest as the reader
 * scrolls near the end: a sentinel row below the last rendered one asks
 * for more. `minimum` keeps enough rows for a remembered scroll position.
 */
export function useProgressiveRows<T>(rows: readonly T[], minimum = 0) {
  const [count, setCount] = useState(Math.max(FIRST_BATCH, minimum));
  const sentinel = useRef<HTMLTableRowElement>(null);

  useEffect(() => setCount(Math.max(FIRST_BATCH, minimum)), [rows, minimum]);

  const hasMore = count < rows.length;
  useEffect(() => {
    const el = sentinel.current;
    if (!el || !hasMore || typeof IntersectionObserver === 'undefined') return undefined;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setCount((c) => c + NEXT_BATCH);
      },
      { rootMargin: '600px 0px' },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [hasMore, count]);

  return { visible: rows.slice(0, count), hasMore, sentinel, showAll: () => setCount(rows.length) };
}
