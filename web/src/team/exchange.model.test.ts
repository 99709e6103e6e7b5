// @vitest-environment node
// The team's promise, on random schedules run against the real server process: every
// edit a person saved ends applied once under its author, or in a conflict a person
// sees, whatever stops when.
//   KUVELA_MODEL_SCHEDULES  run the random schedules, this many of them (none unless set)
//   KUVELA_MODEL_SEED       first seed; one schedule with a reported seed replays it
//   KUVELA_MODEL_LONG=1     run every schedule to its end without shrinking, count the
//                           violations and print them with their seeds (the benchmark)
import fc from 'fast-check';
import { beforeAll, describe, expect, it } from 'vitest';
import { installPageGlobals } from './model/pageEnvironment';
import { runSchedule, schedules } from './model/schedule';
import { makeTeam } from './model/team';
import { World, type Team } from './model/world';

const SCHEDULES = Number(process.env.KUVELA_MODEL_SCHEDULES) || 0;
const FIRST_SEED = Number(process.env.KUVELA_MODEL_SEED) || Date.now() % 1_000_000_000;
const LONG = process.env.KUVELA_MODEL_LONG === '1';
const STEPS = 30;
// A schedule takes a second or two, a minute on a very busy machine: one that runs for
// longer is stuck, and fails with its seed instead of holding the run.
const SCHEDULE_TIMEOUT_MS = 180_000;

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
  it.runIf(SCHEDULES > 0 && !LONG)(`keeps every saved edit over ${SCHEDULES} schedules`, { timeout: 0 }, async () => {
    const started = performance.now();
    await fc.assert(property(), { numRuns: SCHEDULES, seed: FIRST_SEED, verbose: 1, timeout: SCHEDULE_TIMEOUT_MS });
    const seconds = (performance.now() - started) / 1000;
    console.log(`${SCHEDULES} schedules from seed ${FIRST_SEED} in ${seconds.toFixed(1)} s`);
  });

  it.runIf(LONG)(`long run: ${SCHEDULES} schedules, violations counted`, { timeout: 0 }, async () => {
    const started = performance.now();
    const failing: string[] = [];
    for (let i = 0; i < SCHEDULES; i++) {
      const seed = FIRST_SEED + i;
      const result = await fc.check(property(), { numRuns: 1, seed, endOnFailure: true, timeout: SCHEDULE_TIMEOUT_MS });
      if (result.failed) {
        failing.push(String(seed));
        console.log(`violation, seed ${seed}:\n${result.errorInstance instanceof Error ? result.errorInstance.message : String(result.errorInstance)}`);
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

/** Schedules that once broke the promise or guard a way it breaks, as plain steps. */
const scenarios: Array<[string, (w: World) => Promise<unknown>]> = [
  ['a stale save on a phone becomes a conflict', async (w) => {
    await w.phoneSave(0, 0, 'edit');
    await w.phoneSave(1, 0, 'edit');
  }],
  ['conflicts raised one after another all wait for a choice', async (w) => {
    await w.phoneSave(0, 0, 'edit');
    await w.phoneSave(0, 1, 'edit');
    await w.phoneSave(1, 0, 'edit');
    // The second phone has refreshed since; the first changes the other record again.
    await w.phoneSave(0, 1, 'edit');
    await w.phoneSave(1, 1, 'edit');
  }],
  ['a save made while the queue is being sent stays queued', async (w) => {
    w.setOnline(0, false);
    await w.phoneSave(0, 0, 'edit');
    w.setOnline(0, true);
    await w.saveDuringSend(0, 0);
  }],
  ['a sign-out ends the session on the server', (w) => w.switchAccount(2, 3)],
  ["taking theirs lets go of the record's other queued changes", async (w) => {
    await w.phoneSave(0, 0, 'edit');
    await w.phoneSave(1, 0, 'edit');
    w.setOnline(1, false);
    await w.phoneSave(1, 0, 'edit');
    await w.phoneChoose(1, 'distant');
  }],
  ["the owner's snapshots flow again after one is refused", async (w) => {
    await w.ownerSave(0, 'edit');
    w.refuseNextPush();
    await w.ownerExchange();
  }],
  ['a change answered before the application is killed reaches the owner', async (w) => {
    await w.phoneSave(0, 0, 'create');
    await w.killApp();
  }],
  ["a change pulled just before the owner's page dies reaches the owner", async (w) => {
    await w.phoneSave(0, 0, 'create');
    await w.killAfterPull();
  }],
  ["a conflict met while the owner's push is refused is still shown to the owner", async (w) => {
    w.refuseNextPush();
    await w.phoneSave(0, 2, 'edit');
    await w.ownerSave(2, 'edit');
  }],
  ["a phone's save from an older version does not overwrite the owner's newer edit", async (w) => {
    await w.ownerSave(0, 'edit');
    await w.phoneSave(0, 0, 'edit');
  }],
  ['a deletion from an older version does not wipe the owner\'s newer edit', async (w) => {
    await w.ownerSave(0, 'edit');
    await w.phoneSave(0, 0, 'delete');
  }],
  ["a phone's deletion after the owner's edit and a restart is a conflict, not a loss", async (w) => {
    await w.ownerSave(0, 'edit');
    await w.killAfterPull();
    await w.phoneSave(0, 0, 'delete');
  }],
  ["the owner's deletion is not undone by an edit it never saw", async (w) => {
    await w.phoneSave(0, 0, 'edit');
    await w.ownerSave(0, 'delete');
  }],
  ['an edit of a record deleted elsewhere does not bring it back', async (w) => {
    await w.phoneSave(0, 1, 'delete');
    w.setOnline(1, false);
    await w.phoneSave(1, 1, 'edit');
    w.setOnline(1, true);
  }],
  ['later offline edits of a record stay with its conflict', async (w) => {
    w.setOnline(1, false);
    await w.phoneSave(1, 0, 'edit');
    await w.phoneSave(1, 0, 'edit');
    await w.phoneSave(0, 0, 'edit');
    w.setOnline(1, true);
    await w.phonePeriodic(1);
  }],
  ['a queued change is sent under its own author only', async (w) => {
    w.setOnline(2, false);
    await w.phoneSave(2, 1, 'edit');
    w.setOnline(2, true);
    await w.switchAccount(2, 3);
    await w.phonePeriodic(2);
  }],
  ["a phone's edit built on its own accepted edit does not overwrite the owner's edit of the same number", async (w) => {
    await w.phoneSave(2, 8, 'edit');
    await w.saveDuringSend(2, 2);
    await w.ownerSave(2, 'edit');
  }],
  ["a colleague keeping their version over a deletion brings back theirs, not the edit the deleter removed", async (w) => {
    await w.saveDuringSend(1, 0);
    await w.saveDuringSend(0, 0);
    await w.phoneSave(0, 0, 'delete');
    await w.killApp();
  }],
  ['a second edit of a record in conflict, sent while the first waits for a choice, keeps both', async (w) => {
    await w.phoneSave(1, 1, 'edit');
    await w.phoneSave(0, 1, 'edit');
    await w.saveDuringSend(0, 4);
  }],
  ["keeping one's version over a colleague's is shown again when the colleague edited since", async (w) => {
    await w.phoneSave(2, 1, 'edit');
    await w.phoneSave(0, 1, 'edit');
    await w.saveDuringSend(2, 4);
  }],
  ["a colleague's edit built on their own earlier one replaces its conflict on the owner's computer", async (w) => {
    await w.ownerSave(4, 'edit');
    await w.saveDuringSend(0, 4);
    await w.saveDuringSend(0, 10);
  }],
  ['a postponed conflict survives', async (w) => {
    await w.phoneSave(0, 0, 'edit');
    await w.phoneSave(1, 0, 'edit');
    await w.phoneChoose(1, 'postpone');
  }],
  ['a conflict survives a reload of the phone', async (w) => {
    await w.phoneSave(0, 0, 'edit');
    await w.phoneSave(1, 0, 'edit');
    await w.reloadPhone(1);
  }],
];

describe('team exchange scenarios', () => {
  it.skipIf(LONG).each(scenarios)('%s', { timeout: 60000 }, async (_name, steps) => {
    const world = await World.create(team);
    try {
      await steps(world);
      await world.settle();
      expect({ problems: await world.violations(), steps: world.log }).toMatchObject({ problems: [] });
    } finally {
      await world.close();
    }
  });
});
