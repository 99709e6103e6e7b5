// What the team promises about every saved edit, checked on the state the devices reach
// once nothing moves any more. Each version of a record carries its own mark, so the
// check can tell which person's edit a stored record, a conflict or a journal entry is.

/** One edit a person saved (the page said it was saved, queued or in conflict). */
export interface SavedEdit {
  /** The version's mark; a deletion gets a mark of its own that no record carries. */
  mark: string;
  kind: 'upsert' | 'delete';
  record: string;
  author: string;
  device: string;
  /** The mark of the version the person was looking at; null for a creation. */
  base: string | null;
}

/** A side of a conflict: the mark of its version, or null when that side deleted the record. */
export interface HeldConflict {
  device: string;
  record: string;
  local: string | null;
  distant: string | null;
}

export interface Choice extends HeldConflict {
  choice: 'local' | 'distant';
  /** How many edits had been saved when the person chose: later ones are not part of it. */
  before: number;
}

export interface JournalLine {
  utilisateur: string;
  action: string;
  cible: string;
}

export interface SettledState {
  /** The owner's store: record id → mark. */
  store: Map<string, string>;
  journal: JournalLine[];
  /** Conflicts still waiting for a person on any device. */
  conflicts: HeldConflict[];
  /** What each signed-in device shows: record id → mark. */
  views: Array<{ device: string; records: Map<string, string> }>;
}

const isChange = (action: string) => action === 'CREATION' || action === 'MODIFICATION';

export function checkPromise(
  table: string,
  edits: readonly SavedEdit[],
  choices: readonly Choice[],
  settled: SettledState,
): string[] {
  const byMark = new Map(edits.map((e) => [e.mark, e]));
  const lineage = (mark: string | null): Set<string> => {
    const seen = new Set<string>();
    for (let m = mark; m !== null && !seen.has(m); m = byMark.get(m)?.base ?? null) seen.add(m);
    return seen;
  };
  const discarded = discardedByChoice(edits, choices, lineage);
  const overridden = overriddenDeletions(edits, choices);
  const problems: string[] = [];

  for (const [id, mark] of settled.store) {
    if (discarded.has(mark)) problems.push(`record ${id} holds ${mark}, a version its device let go by a choice`);
  }
  for (const edit of edits) {
    if (discarded.has(edit.mark) || isHeld(edit, settled.conflicts)) continue;
    const stored = settled.store.get(edit.record);
    if (edit.kind === 'upsert') {
      if (stored !== undefined && lineage(stored).has(edit.mark)) continue;
      if (stored === undefined && deletedAfterSeeing(edit, edits, discarded, lineage)) continue;
      // Deleted by someone who had it in front of them; the record came back only as another
      // person's version, kept over that deletion by a choice.
      if (stored !== undefined && deletedAfterSeeing(edit, edits.filter((d) => overridden.has(d.mark)), new Set(), lineage)) continue;
      problems.push(
        stored === undefined
          ? `${edit.mark} (${edit.author} on ${edit.device}) lost: record ${edit.record} is not in the owner's store and no one who saw it deleted it`
          : `${edit.mark} (${edit.author} on ${edit.device}) lost: record ${edit.record} holds ${stored}, not built on it`,
      );
    } else if (stored !== undefined) {
      problems.push(`deletion ${edit.mark} (${edit.author} on ${edit.device}) lost: record ${edit.record} is back as ${stored}`);
    }
  }
  problems.push(...journalProblems(table, edits, choices, settled));
  problems.push(...convergenceProblems(settled));
  return problems;
}

/** Versions a person chose to let go: the other side of "keep mine", my own line of "take theirs". */
function discardedByChoice(
  edits: readonly SavedEdit[],
  choices: readonly Choice[],
  lineage: (mark: string | null) => Set<string>,
): Set<string> {
  const out = new Set<string>();
  for (const c of choices) {
    const lost = c.choice === 'local' ? c.distant : c.local;
    if (lost === null) {
      for (const e of edits) if (e.kind === 'delete' && e.record === c.record) out.add(e.mark);
      continue;
    }
    // What the version let go was built on goes with it, unless the kept version is built on it too.
    const kept = lineage(c.choice === 'local' ? c.local : c.distant);
    for (const mark of lineage(lost)) if (!kept.has(mark)) out.add(mark);
    if (c.choice === 'distant') {
      // Taking theirs lets go of every edit that device had made on the record, except
      // those the version taken is built on.
      for (const e of edits.slice(0, c.before)) {
        if (e.record === c.record && e.device === c.device && !kept.has(e.mark)) out.add(e.mark);
      }
    }
  }
  return out;
}

function isHeld(edit: SavedEdit, conflicts: readonly HeldConflict[]): boolean {
  return conflicts.some((c) =>
    edit.kind === 'upsert'
      ? c.local === edit.mark || c.distant === edit.mark
      : c.record === edit.record && (c.local === null || c.distant === null),
  );
}

/** Deletions that had taken effect when someone kept their own version over them. */
function overriddenDeletions(edits: readonly SavedEdit[], choices: readonly Choice[]): Set<string> {
  const out = new Set<string>();
  for (const c of choices) {
    if (c.choice !== 'local' || c.distant !== null) continue;
    for (const e of edits) if (e.kind === 'delete' && e.record === c.record) out.add(e.mark);
  }
  return out;
}

/** A deletion by someone who had this version (or a later one built on it) in front of them. */
function deletedAfterSeeing(
  edit: SavedEdit,
  edits: readonly SavedEdit[],
  discarded: Set<string>,
  lineage: (mark: string | null) => Set<string>,
): boolean {
  return edits.some(
    (d) => d.kind === 'delete' && d.record === edit.record && !discarded.has(d.mark) && lineage(d.base).has(edit.mark),
  );
}

/**
 * Every stored version is journalled under its author, and no one is journalled for more
 * changes than they made (an edit applied twice, or sent under another person's name).
 */
function journalProblems(
  table: string,
  edits: readonly SavedEdit[],
  choices: readonly Choice[],
  settled: SettledState,
): string[] {
  const problems: string[] = [];
  const count = (user: string, cible: string, actions: (a: string) => boolean) =>
    settled.journal.filter((j) => j.utilisateur === user && j.cible === cible && actions(j.action)).length;
  const authorOf = new Map(edits.map((e) => [e.mark, e.author]));
  for (const [id, mark] of settled.store) {
    const author = authorOf.get(mark);
    if (author && count(author, `${table}:${id}`, isChange) === 0) {
      problems.push(`${mark} stored in ${id} without a journal entry under ${author}`);
    }
  }
  const made = new Map<string, number>();
  const add = (key: string) => made.set(key, (made.get(key) ?? 0) + 1);
  for (const e of edits) add(e.kind === 'upsert' ? `${e.author} ${table}:${e.record}` : `${e.author} ${table}`);
  for (const c of choices) {
    const author = c.local === null ? undefined : authorOf.get(c.local);
    if (c.choice === 'local' && author) add(`${author} ${table}:${c.record}`);
  }
  const journalled = new Map<string, number>();
  for (const j of settled.journal) {
    if (!isChange(j.action) && j.action !== 'SUPPRESSION_GROUPEE') continue;
    const key = `${j.utilisateur} ${j.cible}`;
    journalled.set(key, (journalled.get(key) ?? 0) + 1);
  }
  for (const [key, n] of journalled) {
    if (n > (made.get(key) ?? 0)) problems.push(`journal: ${n} changes under "${key}", only ${made.get(key) ?? 0} made`);
  }
  return problems;
}

/** Once everything is sent and pulled, every device shows the owner's data, conflicts apart. */
function convergenceProblems(settled: SettledState): string[] {
  const inConflict = new Set(settled.conflicts.map((c) => c.record));
  const problems: string[] = [];
  for (const view of settled.views) {
    const ids = new Set([...view.records.keys(), ...settled.store.keys()]);
    for (const id of ids) {
      if (inConflict.has(id)) continue;
      const shown = view.records.get(id);
      const stored = settled.store.get(id);
      if (shown !== stored) problems.push(`${view.device} shows ${shown ?? 'nothing'} for ${id}, the owner holds ${stored ?? 'nothing'}`);
    }
  }
  return problems;
}
