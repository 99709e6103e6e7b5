import { useRef, useState } from 'preact/hooks';
import type { ModuleSchema } from '../core';
import type { ListQuery } from './listing';
import { recallViewState, rememberViewState } from './viewMemory';

/** The list's query and scroll position, remembered per module while the page lives. */
export function useListMemory(module: ModuleSchema) {
  const [query, setQuery] = useState<ListQuery>(() => recallViewState(module));
  const scrollY = useRef(recallViewState(module).scrollY);

  const remember = (next: ListQuery, y = scrollY.current) => rememberViewState(module.id, { ...next, scrollY: y });

  return {
    query,
    scrollY,
    /** Back to what was remembered for the module (on opening it, or switching practice mode). */
    recall() {
      const remembered = recallViewState(module);
      setQuery(remembered);
      scrollY.current = remembered.scrollY;
    },
    change(change: Partial<ListQuery>) {
      const next = { ...query, ...change };
      setQuery(next);
      remember(next);
    },
    /** The list is about to give way to a sheet or a form: keep where it was scrolled to. */
    leave() {
      scrollY.current = window.scrollY;
      remember(query, window.scrollY);
    },
  };
}
