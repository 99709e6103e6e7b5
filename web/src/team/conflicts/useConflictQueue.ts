import { useEffect, useMemo, useState } from 'preact/hooks';
import { ConflictQueue, type SyncConflict } from './queue';

/** One conflict queue for the running page, its current content and whether the dialog was postponed. */
export function useConflictQueue(): { queue: ConflictQueue; conflicts: readonly SyncConflict[]; postponed: boolean } {
  const queue = useMemo(() => new ConflictQueue(), []);
  const [view, setView] = useState<{ conflicts: readonly SyncConflict[]; postponed: boolean }>({ conflicts: [], postponed: false });
  useEffect(() => queue.subscribe((conflicts) => setView({ conflicts, postponed: queue.postponed })), [queue]);
  return { queue, ...view };
}
