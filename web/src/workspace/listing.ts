import {
  isAmountField,
  readNumber,
  type FieldSpec,
  type IndicatorSpec,
  type ModuleSchema,
  type RecordValues,
  type SortDirection,
} from '../core';

export const ALL_STATUSES = 'TOUS';

/** The list settings remembered per module while the page runs. */
export interface ModuleViewState {
  recherche: string;
  filtreStatut: string;
  triColonne: string;
  triSens: SortDirection;
  scrollY: number;
}

export function defaultViewState(module: ModuleSchema): ModuleViewState {
  return {
    recherche: '',
    filtreStatut: ALL_STATUSES,
    triColonne: module.triDefaut?.colonne ?? '',
    triSens: module.triDefaut?.sens ?? 'desc',
    scrollY: 0,
  };
}

export function inMode(record: RecordValues, practice: boolean): boolean {
  return (record.est_formation === true) === practice;
}

/** Records of the current mode, latest change first (records without a date last). */
export function recordsForMode(
  records: readonly RecordValues[],
  practice: boolean,
): RecordValues[] {
  return records.filter((record) => inMode(record, practice)).sort(compareLatestFirst);
}

/**
 * Latest change first, records without a date last, then by id: one place for
 * every record, so that a record changed later is put back where a whole new
 * sort would put it.
 */
export function compareLatestFirst(a: RecordValues, b: RecordValues): number {
  return compareModifiedDesc(a.modifie_le, b.modifie_le) || compareText(String(a.id), String(b.id));
}

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function compareModifiedDesc(a: unknown, b: unknown): number {
  const hasA = typeof a === 'string' && a !== '';
  const hasB = typeof b === 'string' && b !== '';
  if (!hasA || !hasB) return hasA === hasB ? 0 : hasA ? -1 : 1;
  return compareText(b, a);
}

/** Lower case without accents: "Référé" and "refere" compare equal. */
export function foldText(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
}

function valueText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/**
 * Search form of a text: folded, and digits grouped by spaces joined up, so that an
 * amount typed as the list shows it ("10 000", with any kind of space) finds "10000".
 */
function searchForm(text: string): string {
  // Plain ASCII has no accent to take off: most values skip the decomposition.
  const folded = /^[\x00-\x7f]*$/.test(text) ? text.toLowerCase() : foldText(text);
  return folded.replace(/(\d)[ \u00a0\u202f]+(?=\d)/g, '$1');
}

// Records are replaced, never changed in place, so the folded text of one stays valid.
const foldedTexts = new WeakMap<RecordValues, string>();

function searchableText(record: RecordValues): string {
  let text = foldedTexts.get(record);
  if (text === undefined) {
    // Each value on its own: digits of two neighbouring values never join up.
    text = Object.values(record).map((value) => searchForm(valueText(value))).join(' ');
    foldedTexts.set(record, text);
  }
  return text;
}

// The search texts of a list of records, in the list's order: a keystroke over a hundred
// thousand records reads an array rather than looking each record up.
const listTexts = new WeakMap<readonly RecordValues[], string[]>();

function searchableTexts(records: readonly RecordValues[]): string[] {
  let texts = listTexts.get(records);
  if (!texts) {
    texts = records.map(searchableText);
    listTexts.set(records, texts);
  }
  return texts;
}

/** Folds the search texts ahead, a slice per task, so the first keystroke finds them ready. */
export function prepareSearch(records: readonly RecordValues[], sliceSize = 500): void {
  let next = 0;
  const step = () => {
    const end = Math.min(records.length, next + sliceSize);
    for (; next < end; next += 1) searchableText(records[next]);
    if (next < records.length) setTimeout(step, 0);
  };
  setTimeout(step, 0);
}

function numberOrZero(value: unknown): number {
  return readNumber(value) ?? 0;
}

function dateSortKey(value: unknown): string {
  const text = valueText(value);
  const match = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(text);
  return match ? `${match[3]}-${match[2]}-${match[1]}` : text;
}

// Building a collator loads the language's collation tables, which a cheap phone pays for
// before its first face when the start-up script builds it: the first text sort builds it.
let frenchCollator: Intl.Collator | null = null;

function compareFrench(a: string, b: string): number {
  frenchCollator ??= new Intl.Collator('fr');
  return frenchCollator.compare(a, b);
}

type SortKey = number | string;

/** How a column sorts: a key per record and the order of two keys. */
export function sortRuleFor(field: FieldSpec | undefined, key: string) {
  if (field && (isAmountField(field.cle, field.type) || field.type === 'entier')) {
    return {
      keyOf: (record: RecordValues): SortKey => numberOrZero(record[key]),
      compare: (a: SortKey, b: SortKey) => (a as number) - (b as number),
    };
  }
  if (field?.type === 'date') {
    return {
      keyOf: (record: RecordValues): SortKey => dateSortKey(record[key]),
      compare: (a: SortKey, b: SortKey) => compareText(a as string, b as string),
    };
  }
  return {
    keyOf: (record: RecordValues): SortKey => valueText(record[key]),
    compare: (a: SortKey, b: SortKey) => compareFrench(a as string, b as string),
  };
}

interface SortEntry {
  record: RecordValues;
  key: SortKey;
}

/**
 * Each record with its key in the sort column, computed once rather than at
 * every comparison, and the order of two entries by that column alone: a stable
 * sort keeps the order the records came in between equal keys.
 */
export function sortEntries(module: ModuleSchema, records: readonly RecordValues[], by: SortChoice) {
  const { keyOf, compare } = sortRuleFor(fieldOf(module, by.triColonne), by.triColonne);
  const sign = by.triSens === 'desc' ? -1 : 1;
  return {
    entries: records.map((record): SortEntry => ({ record, key: keyOf(record) })),
    order: (a: SortEntry, b: SortEntry) => sign * compare(a.key, b.key),
  };
}

export interface ListQuery {
  recherche: string;
  filtreStatut: string;
  triColonne: string;
  triSens: SortDirection;
}

export type SortChoice = Pick<ListQuery, 'triColonne' | 'triSens'>;

/** The loaded records in the order of the sort column, when one is set. */
export function sortedRecords(module: ModuleSchema, records: readonly RecordValues[], query: SortChoice): RecordValues[] {
  if (!query.triColonne) return [...records];
  const { entries, order } = sortEntries(module, records, query);
  return entries.sort(order).map((entry) => entry.record);
}

/**
 * The order `sortedRecords` gives records that came latest change first, as one
 * comparison: the sort column, then the latest change first.
 */
export function listOrder(module: ModuleSchema, query: SortChoice): (a: RecordValues, b: RecordValues) => number {
  if (!query.triColonne) return compareLatestFirst;
  const { keyOf, compare } = sortRuleFor(fieldOf(module, query.triColonne), query.triColonne);
  const sign = query.triSens === 'desc' ? -1 : 1;
  return (a, b) => sign * compare(keyOf(a), keyOf(b)) || compareLatestFirst(a, b);
}

/** A filtered list and what it was filtered from, so that a longer search can start from it. */
export interface FilteredList {
  source: readonly RecordValues[];
  filtreStatut: string;
  needle: string;
  rows: RecordValues[];
}

/**
 * Status filter, then search; the order of the records given is kept. A search
 * that contains the previous one over the same records and status keeps a subset
 * of the previous rows: only those are searched again, and when it keeps them all
 * the previous list itself is given back.
 */
export function filterList(
  source: readonly RecordValues[],
  query: Pick<ListQuery, 'recherche' | 'filtreStatut'>,
  previous?: FilteredList,
): FilteredList {
  const { filtreStatut } = query;
  const needle = searchForm(query.recherche.trim());
  const narrows = previous && previous.source === source && previous.filtreStatut === filtreStatut && needle.includes(previous.needle);
  const from = narrows ? previous.rows : source;
  const texts = needle ? searchableTexts(from) : undefined;
  const rows: RecordValues[] = [];
  const keptTexts: string[] = [];
  from.forEach((record, i) => {
    if (filtreStatut !== ALL_STATUSES && record.statut !== filtreStatut) return;
    if (texts && !texts[i]!.includes(needle)) return;
    rows.push(record);
    if (texts) keptTexts.push(texts[i]!);
  });
  // A narrowing that kept every row gives the same list: what shows it need not change.
  if (narrows && rows.length === previous.rows.length) return { source, filtreStatut, needle, rows: previous.rows };
  if (texts) listTexts.set(rows, keptTexts);
  return { source, filtreStatut, needle, rows };
}

export function filteredRecords(
  records: readonly RecordValues[],
  query: Pick<ListQuery, 'recherche' | 'filtreStatut'>,
): RecordValues[] {
  return filterList(records, query).rows;
}

/**
 * The loaded records after the status filter, the search and the sort. The
 * sort is stable, so sorting first and filtering after gives the same list;
 * the workspace keeps the sorted list between keystrokes.
 */
export function displayedRecords(
  module: ModuleSchema,
  records: readonly RecordValues[],
  query: ListQuery,
): RecordValues[] {
  return filteredRecords(sortedRecords(module, records, query), query);
}

/** Clicking the sorted column flips it; another column starts ascending. */
export function nextSort(
  current: { triColonne: string; triSens: SortDirection },
  column: string,
): { triColonne: string; triSens: SortDirection } {
  if (current.triColonne === column) {
    return { triColonne: column, triSens: current.triSens === 'asc' ? 'desc' : 'asc' };
  }
  return { triColonne: column, triSens: 'asc' };
}

export function isSample(record: RecordValues): boolean {
  return record.est_exemple === true;
}

/** Indicators leave samples out, unless the list holds nothing but samples. */
export function indicatorRecords(displayed: readonly RecordValues[]): readonly RecordValues[] {
  const real = displayed.filter((record) => !isSample(record));
  return real.length > 0 ? real : displayed;
}

export function indicatorValue(spec: IndicatorSpec, records: readonly RecordValues[]): number {
  return spec.formule(records);
}

export function countLabel(n: number): string {
  return n > 1 ? `${n} éléments` : `${n} élément`;
}

/** "{nom}", "{n} élément(s)", " (exemples)" and " · Lecture seule" as the list header shows them. */
export function listHeaderSuffix(displayed: readonly RecordValues[], canWrite: boolean): string {
  const onlySamples = displayed.length > 0 && displayed.every(isSample);
  return `${countLabel(displayed.length)}${onlySamples ? ' (exemples)' : ''}${
    canWrite ? '' : ' · Lecture seule'
  }`;
}

export function fieldOf(module: ModuleSchema, key: string): FieldSpec | undefined {
  return module.champs.find((field) => field.cle === key);
}

/** The three phone columns: reference, an amount when there is one (else the second column), status. */
export function compactColumns(module: ModuleSchema): FieldSpec[] {
  const fields = module.colonnes
    .map((key) => fieldOf(module, key))
    .filter((field): field is FieldSpec => field !== undefined);
  const first = fields[0];
  const amount = fields
    .slice(1)
    .find((field) => field.type !== 'statut' && isAmountField(field.cle, field.type));
  const second = amount ?? fields[1];
  const status = module.champs.find((field) => field.type === 'statut');
  return [first, second, status].filter(
    (field, i, all): field is FieldSpec => field !== undefined && all.indexOf(field) === i,
  );
}

export function withoutIds(selection: readonly string[], ids: readonly string[]): string[] {
  const removed = new Set(ids);
  return selection.filter((id) => !removed.has(id));
}

/** The heading box is checked when every displayed record is selected (and one at least is displayed). */
export function allSelected(selection: readonly string[], displayed: readonly RecordValues[]): boolean {
  if (displayed.length === 0) return false;
  const selected = new Set(selection);
  return displayed.every((record) => selected.has(String(record.id)));
}

/**
 * Pressing the heading box unselects the displayed records when all are selected,
 * otherwise adds them; records selected but hidden by a search or filter stay selected.
 */
export function toggleAll(selection: readonly string[], displayed: readonly RecordValues[]): string[] {
  const shown = displayed.map((record) => String(record.id));
  if (allSelected(selection, displayed)) return withoutIds(selection, shown);
  const selected = new Set(selection);
  return [...selection, ...shown.filter((id) => !selected.has(id))];
}

export function toggleOne(selection: readonly string[], id: string): string[] {
  return selection.includes(id) ? selection.filter((x) => x !== id) : [...selection, id];
}
