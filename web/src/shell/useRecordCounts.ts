import { useCallback, useRef, useState } from 'preact/hooks';
import { countRecords, type RecordCounts } from '../app';
import { markOnce } from './startupMarks';

export interface RecordCountsState {
  /** Records per module; null until the first recount has finished, or when it failed. */
  counts: RecordCounts | null;
  /** The last recount could not read the store. */
  failed: boolean;
  recount(): void;
}

/**
 * One recount at a time: a request made during one runs again once it ends, so the last
 * figures shown always follow the last change. The previous figures stay meanwhile.
 */
export function useRecordCounts(): RecordCountsState {
  const [counts, setCounts] = useState<RecordCounts | null>(null);
  const [failed, setFailed] = useState(false);
  const recounting = useRef<'idle' | 'running' | 'again'>('idle');
  const recount = useCallback(() => {
    if (recounting.current !== 'idle') {
      recounting.current = 'again';
      return;
    }
    recounting.current = 'running';
    void (async () => {
      for (;;) {
        const next = await countRecords();
        if (recounting.current === 'again') {
          recounting.current = 'running';
          continue;
        }
        recounting.current = 'idle';
        setCounts(next);
        setFailed(next === null);
        markOnce('kuvela-compteurs');
        return;
      }
    })();
  }, []);
  return { counts, failed, recount };
}
