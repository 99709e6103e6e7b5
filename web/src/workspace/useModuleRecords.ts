import { useRef, useState } from 'preact/hooks';
import { readNewestRecords, readRecords, type ModuleSchema, type RecordValues } from '../core';
import { prepareSearch, recordsForMode } from './listing';
import { recallLoadedRecords, rememberLoadedRecords } from './viewMemory';

/** Rows read ahead of the whole table on a first open: more than a tall screen shows. */
export const FIRST_SCREEN_ROWS = 40;

export const READ_FAILED_MESSAGE = 'Lecture impossible : la base locale ne répond pas.';

interface Source {
  module: ModuleSchema;
  practice: boolean;
  /** Collaborator device outside practice mode: the snapshot's tables replace the store. */
  snapshotTables?: Readonly<Record<string, readonly RecordValues[]>>;
  collaborator: boolean;
  onReadFailure(message: string): void;
}

/** The module's records for the current mode, latest change first, and how to read them again. */
export function useModuleRecords(source: Source) {
  const { module, practice } = source;
  const [records, setRecords] = useState<RecordValues[]>([]);
  const [loading, setLoading] = useState(true);
  const [readFailed, setReadFailed] = useState(false);
  // A list remembered from an earlier visit was whole when it was kept.
  const [wholeTableRead, setWholeTableRead] = useState(false);
  const loadSeq = useRef(0);

  const reload = async () => {
    const seq = ++loadSeq.current;
    if (source.collaborator) {
      setRecords(recordsForMode(source.snapshotTables?.[module.table] ?? [], false));
      setWholeTableRead(true);
      setLoading(false);
      setReadFailed(false);
      return;
    }
    const shownBefore = recallLoadedRecords(module.table, practice);
    setRecords(shownBefore ?? []);
    setWholeTableRead(shownBefore !== undefined);
    setLoading(shownBefore === undefined);
    // The database answers one request at a time: the first screen is read
    // before the whole table, or it would wait behind it.
    if (shownBefore === undefined) await showFirstScreen(seq);
    if (seq !== loadSeq.current) return;
    let loaded: RecordValues[];
    try {
      loaded = await readRecords(module.table);
    } catch {
      // A failed read is no empty module: the last good list (or none) stays, marked unread.
      if (seq !== loadSeq.current) return;
      source.onReadFailure(READ_FAILED_MESSAGE);
      setReadFailed(true);
      setLoading(false);
      return;
    }
    // A later read (another module, another mode) has taken over.
    if (seq !== loadSeq.current) return;
    const fresh = recordsForMode(loaded, practice);
    rememberLoadedRecords(module.table, practice, fresh);
    setRecords(fresh);
    setWholeTableRead(true);
    setReadFailed(false);
    setLoading(false);
    prepareSearch(fresh);
  };

  /**
   * A large table takes a while to read whole: its newest records are read
   * first and shown (the list's own order and sort still apply) until the
   * whole table replaces them, totals, search and selection with it.
   */
  const showFirstScreen = async (seq: number) => {
    const first = await readNewestRecords(
      module.table,
      FIRST_SCREEN_ROWS,
      (record) => (record.est_formation === true) === practice,
    ).catch(() => []);
    if (seq !== loadSeq.current || first.length === 0) return;
    setRecords(recordsForMode(first, practice));
    setLoading(false);
  };

  return { records, loading, readFailed, wholeTableRead, reload };
}
