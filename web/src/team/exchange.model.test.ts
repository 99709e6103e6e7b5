// @vitest-environment node
// The team's promise, on random schedules run against the real server process: every
// edit a person saved ends applied once under its author, or in a conflict a person
// sees, whatever stops when.
//   KUVELA_MODEL_SCHEDULES  schedules to run (default 200)
//   KUVELA_MODEL_SEED       first seed; one schedule with a reported seed replays it
//   KUVELA_MODEL_LONG=1     run every schedule to its end without shrinking, count the
//                           violations and print them with their seeds (the benchmark)
import fc from 'fast-check';
import { beforeAll, describe, expect, it } from 'vitest';
import { installPageGlobals } from './model/pageEnvironment';
import { runSchedule, schedules } from './model/schedule';
import { makeTeam } from './model/team';
import type { Team } from './model/world';

const SCHEDULES = Number(process.env.KUVELA_MODEL_SCHEDULES) || 200;
const FIRST_SEED = Number(process.env.KUVELA_MODEL_SEED) || Date.now() % 1_000_000_000;
const LONG = process.env.KUVELA_MODEL_LONG === '1';
const STEPS = 30;

let team: Team;

beforeAll(async () => {
  installPageGlobals(globalThis.fetch);
  team = await makeTeam();
});

const property = () =>
  fc.asyncProperty(schedules(STEPS), async (commands) => {
    const { problems, log } = await runSchedule(team, commands);
    if (problems.length > 0) throw new Error(`${problems.join('\n')}\nsteps:\n  ${log.join('\n  ')}`);
  });

describe('team exchange under random schedules', () => {
  it.skipIf(LONG)(`keeps every saved edit over ${SCHEDULES} schedules`, { timeout: 0 }, async () => {
    const started = performance.now();
    await fc.assert(property(), { numRuns: SCHEDULES, seed: FIRST_SEED, verbose: 1 });
    const seconds = (performance.now() - started) / 1000;
    console.log(`${SCHEDULES} schedules from seed ${FIRST_SEED} in ${seconds.toFixed(1)} s`);
  });

  it.runIf(LONG)(`long run: ${SCHEDULES} schedules, violations counted`, { timeout: 0 }, async () => {
    const started = performance.now();
    const failing: string[] = [];
    for (let i = 0; i < SCHEDULES; i++) {
      const seed = FIRST_SEED + i;
      const result = await fc.check(property(), { numRuns: 1, seed, endOnFailure: true });
      if (result.failed) {
        failing.push(String(seed));
        console.log(`violation, seed ${seed}:\n${String(result.errorInstance instanceof Error ? result.errorInstance.message : result.error)}`);
      }
    }
    const seconds = (performance.now() - started) / 1000;
    console.log(
      `schedules run: ${SCHEDULES}, violations: ${failing.length}, ${(SCHEDULES / seconds).toFixed(2)} schedules/s` +
        (failing.length ? ` (seeds ${failing.join(' ')})` : ''),
    );
    expect(failing).toEqual([]);
  });
});
