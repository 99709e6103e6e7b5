import { useRef, useState } from 'preact/hooks';
import {
  readNewestRecords,
  readRecords,
  readRecordsById,
  rowsWrittenSince,
  writeGeneration,
  type ModuleSchema,
  type RecordValues,
} from '../core';
import { keptList, MOST_PLACED, sortAhead, withChanges, type KeptList } from './keptList';
import { compareLatestFirst, inMode, prepareSearch, recordsForMode } from './listing';
import { sortInSlices } from './slicedSort';
import { recallLoadedList, recallViewState, rememberLoadedList, type LoadedList } from './viewMemory';

/** Rows read ahead of the whole table on a first open: more than a tall screen shows. */
export const FIRST_SCREEN_ROWS = 40;

export const READ_FAILED_MESSAGE = 'Lecture impossible : la base locale ne répond pas.';

const NO_RECORDS = keptList([]);

interface Source {
  module: ModuleSchema;
  practice: boolean;
  /** Collaborator device outside practice mode: the snapshot's tables replace the store. */
  snapshotTables?: Readonly<Record<string, readonly RecordValues[]>>;
  collaborator: boolean;
  onReadFailure(message: string): void;
}

/**
 * The kept list brought up to date with the records written since it was read,
 * or null when the store cannot tell which (or too many) were written.
 */
async function caughtUp(module: ModuleSchema, practice: boolean, kept: LoadedList): Promise<LoadedList | null> {
  const generation = writeGeneration();
  const written = rowsWrittenSince(module.table, kept.generation);
  if (!written || written.size > MOST_PLACED) return null;
  // Nothing written here: the list is as true now, and says so, however long other tables are written.
  if (written.size === 0) return { list: kept.list, generation };
  const ids = [...written];
  const records = await readRecordsById(module.table, ids);
  const list = withChanges(module, kept.list, ids.map((id, i) => ({ id, record: records[i] })), practice);
  return list && { list, generation };
}

/** The module's records for the current mode, latest change first, and how to read them again. */
export function useModuleRecords(source: Source) {
  const { module, practice } = source;
  const [list, setList] = useState<KeptList>(NO_RECORDS);
  const [loading, setLoading] = useState(true);
  const [readFailed, setReadFailed] = useState(false);
  // A list remembered from an earlier visit was whole when it was kept.
  const [wholeTableRead, setWholeTableRead] = useState(false);
  const loadSeq = useRef(0);

  const show = (next: KeptList) => {
    setList(next);
    setWholeTableRead(true);
    setReadFailed(false);
    setLoading(false);
  };

  const reload = async () => {
    const seq = ++loadSeq.current;
    if (source.collaborator) {
      show(keptList(recordsForMode(source.snapshotTables?.[module.table] ?? [], false)));
      return;
    }
    const kept = recallLoadedList(module.table, practice);
    setList(kept?.list ?? NO_RECORDS);
    setWholeTableRead(kept !== undefined);
    setLoading(kept === undefined);
    // A later read (another module, another mode) may take over at every wait.
    const current = () => seq === loadSeq.current;
    try {
      const loaded = (kept && (await caughtUp(module, practice, kept))) || (await readWhole(current, kept === undefined));
      if (!loaded || !current()) return;
      rememberLoadedList(module.table, practice, loaded);
      show(loaded.list);
    } catch {
      // A failed read is no empty module: the last good list (or none) stays, marked unread.
      if (!current()) return;
      source.onReadFailure(READ_FAILED_MESSAGE);
      setReadFailed(true);
      setLoading(false);
    }
  };

  const readWhole = async (current: () => boolean, firstScreen: boolean): Promise<LoadedList | null> => {
    // The database answers one request at a time: the first screen is read
    // before the whole table, or it would wait behind it.
    if (firstScreen) await showFirstScreen(current);
    if (!current()) return null;
    const generation = writeGeneration();
    const read = (await readRecords(module.table)).filter((record) => inMode(record, practice));
    // Sorted in slices, and in the list's remembered sort as well, so that the page keeps answering.
    const list = keptList(await sortInSlices(read, compareLatestFirst));
    await sortAhead(module, list, recallViewState(module));
    if (current()) prepareSearch(list.records);
    return { list, generation };
  };

  /**
   * A large table takes a while to read whole: its newest records are read
   * first and shown (the list's own order and sort still apply) until the
   * whole table replaces them, totals, search and selection with it.
   */
  const showFirstScreen = async (current: () => boolean) => {
    const first = await readNewestRecords(
      module.table,
      FIRST_SCREEN_ROWS,
      (record) => (record.est_formation === true) === practice,
    ).catch(() => []);
    if (!current() || first.length === 0) return;
    setList(keptList(recordsForMode(first, practice)));
    setLoading(false);
  };

  return { list, records: list.records, loading, readFailed, wholeTableRead, reload };
}
