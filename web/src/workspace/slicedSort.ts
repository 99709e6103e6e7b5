/** Waits for the page's next task: what the page has to do meanwhile (a keystroke, a paint) goes first. */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

const RUN_LENGTH = 4096;

function merged<T>(left: readonly T[], right: readonly T[], order: (a: T, b: T) => number): T[] {
  const out: T[] = [];
  let i = 0;
  let j = 0;
  // Equal items keep their order: the left run's come first.
  while (i < left.length && j < right.length) out.push(order(left[i]!, right[j]!) <= 0 ? left[i++]! : right[j++]!);
  while (i < left.length) out.push(left[i++]!);
  while (j < right.length) out.push(right[j++]!);
  return out;
}

/**
 * The items in `order`, equal ones in their given order (as a stable sort gives
 * them), sorted a run at a time and merged a pair of runs at a time, waiting on
 * `pause` between: a hundred thousand records never hold the page for long.
 */
export async function sortInSlices<T>(
  items: readonly T[],
  order: (a: T, b: T) => number,
  pause: () => Promise<void> = nextTask,
  runLength = RUN_LENGTH,
): Promise<T[]> {
  let runs: T[][] = [];
  for (let start = 0; start < items.length; start += runLength) {
    runs.push(items.slice(start, start + runLength).sort(order));
    await pause();
  }
  while (runs.length > 1) {
    const next: T[][] = [];
    for (let i = 0; i < runs.length; i += 2) {
      next.push(i + 1 < runs.length ? merged(runs[i]!, runs[i + 1]!, order) : runs[i]!);
      await pause();
    }
    runs = next;
  }
  return runs[0] ?? [];
}
