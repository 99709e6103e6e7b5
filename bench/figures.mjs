// A benchmark's figures kept per record count, so that a run with more records
// prints, step by step, how much slower it is than the run with the usual
// 10,000, and names the steps that grow much faster than the data.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

/** The record count every other run is compared with. */
export const USUAL_RECORDS = 10_000;
// Ten times the records: a step more than twelve times slower grows faster than the data.
const GROWTH_NOTICED = 12;

const folder = process.env.BENCH_FIGURES ?? path.join(os.tmpdir(), 'kuvela-bench-figures');

/** The record count of this run: `BENCH_RECORDS`, else `fallback`. */
export function benchRecords(fallback = USUAL_RECORDS) {
  const asked = Number(process.env.BENCH_RECORDS);
  return Number.isInteger(asked) && asked > 0 ? asked : fallback;
}

const fileOf = (bench, records) => path.join(folder, `${bench}-${records}.json`);

async function figuresOf(bench, records) {
  try {
    return JSON.parse(await readFile(fileOf(bench, records), 'utf8'));
  } catch {
    return null;
  }
}

const shown = (value) => (value >= 100 ? value.toFixed(0) : value.toFixed(2));

/**
 * Keeps `figures` ({ step: { value, unit, where? } }) as this run's, then, when
 * this run is not the usual one and the usual one was kept, prints each step's
 * ratio to it; a step that grew more than twelve times is named with `where`,
 * what the benchmark saw of where its time goes.
 */
export async function keepAndCompare(bench, records, figures) {
  await mkdir(folder, { recursive: true });
  await writeFile(fileOf(bench, records), JSON.stringify(figures, null, 2));
  if (records === USUAL_RECORDS) {
    console.log(`figures kept for comparison: ${fileOf(bench, records)}`);
    return;
  }
  const usual = await figuresOf(bench, USUAL_RECORDS);
  if (!usual) {
    console.log(`no run with ${USUAL_RECORDS} records kept in ${folder}: run BENCH_RECORDS=${USUAL_RECORDS} first for ratios`);
    return;
  }
  console.log(`\nratio ${records} / ${USUAL_RECORDS} records, step by step:`);
  const grown = [];
  for (const [step, now] of Object.entries(figures)) {
    const before = usual[step];
    if (!before || !(before.value > 0)) continue;
    const ratio = now.value / before.value;
    console.log(`  ${step}: ${shown(before.value)} -> ${shown(now.value)} ${now.unit}, x${ratio.toFixed(1)}`);
    if (ratio > GROWTH_NOTICED) grown.push({ step, ratio, where: now.where });
  }
  if (grown.length === 0) {
    console.log(`  no step grew more than ${GROWTH_NOTICED} times`);
    return;
  }
  for (const { step, ratio, where } of grown) {
    console.log(`  OVER x${GROWTH_NOTICED}: ${step} (x${ratio.toFixed(1)}); its time goes to: ${where ?? 'not measured by this benchmark'}`);
  }
}
