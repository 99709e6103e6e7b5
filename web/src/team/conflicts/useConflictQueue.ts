import { useEffect, useMemo, useState } from 'preact/hooks';
import { ConflictQueue, type SyncConflict } from './queue';

/** One conflict queue for the running page, and its current content. */
export function useConflictQueue(): { queue: ConflictQueue; conflicts: readonly SyncConflict[] } {
  const queue = useMemo(() => new ConflictQueue(), []);
  const [conflicts, setConflicts] = useState<readonly SyncConflict[]>([]);
  useEffect(() => queue.subscribe(setConflicts), [queue]);
  return { queue, conflicts };
}
