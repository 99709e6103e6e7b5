import { useMemo, useRef } from 'preact/hooks';
import type { ModuleSchema } from '../core';
import { sortedRows, type KeptList } from './keptList';
import { filterList, type FilteredList, type ListQuery } from './listing';

/**
 * The records as the list shows them: the kept list in the query's sort (made once
 * per list and sort), then filtered, each keystroke searching within the previous
 * one's rows when it can. `displayedSet` changes whenever the shown records may be
 * others, but not when the same ones are only sorted again.
 */
export function useDisplayedRows(module: ModuleSchema, list: KeptList, query: ListQuery) {
  const sorted = useMemo(() => sortedRows(module, list, query), [module, list, query.triColonne, query.triSens]);
  const lastFiltered = useRef<FilteredList>();
  const displayed = useMemo(() => {
    lastFiltered.current = filterList(sorted, query, lastFiltered.current);
    return lastFiltered.current.rows;
  }, [sorted, query.recherche, query.filtreStatut]);
  const displayedSet = useMemo(() => ({}), [list, displayed.length, query.recherche, query.filtreStatut]);
  return { displayed, displayedSet };
}
