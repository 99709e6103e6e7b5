import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { QueuedChange } from './api';
import { acceptedVersion, enqueue, nextBatch, recordIdOf, settle, withoutRecord } from './outbox';
import type { StoredConflict } from './storage';

// One phone shared by two people, two records, and another device that also writes them.
// Random schedules of saves and deletions, sends (each answered as a server with versions answers it),
// the other device's writes and conflict choices. Whatever the schedule, a change the
// server accepts was based on the version the server held (nobody's edit is overwritten
// unseen), each record's changes reach the server in the order they were saved, and every
// saved change is sent, kept in the queue or held by a conflict.

const AUTHORS = ['awa', 'jean'] as const;
const RECORDS = ['r1', 'r2'] as const;

type Step =
  | { kind: 'save'; author: number; record: number; remove: boolean }
  | { kind: 'send'; author: number; refuse: boolean }
  | { kind: 'elsewhere'; record: number }
  | { kind: 'choose'; author: number; keepMine: boolean };

const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ kind: fc.constant('save' as const), author: fc.nat(1), record: fc.nat(1), remove: fc.boolean() }),
  fc.record({ kind: fc.constant('send' as const), author: fc.nat(1), refuse: fc.boolean() }),
  fc.record({ kind: fc.constant('elsewhere' as const), record: fc.nat(1) }),
  fc.record({ kind: fc.constant('choose' as const), author: fc.nat(1), keepMine: fc.boolean() }),
);

function run(steps: readonly Step[]) {
  const server = new Map<string, number>(RECORDS.map((r) => [r, 3]));
  let queue: QueuedChange[] = [];
  let conflicts: StoredConflict[] = [];
  const saved: string[] = [];
  const accepted: string[] = [];
  const dropped = new Set<string>();
  const recordOf = new Map<string, string>();
  let n = 0;
  for (const s of steps) {
    if (s.kind === 'save') {
      const author = AUTHORS[s.author]!;
      const id = RECORDS[s.record]!;
      // The screen shows the person's last queued edit of the record, else the server's record.
      // A record the person deleted is no longer shown.
      const last = queue.filter((c) => c.auteur === author && recordIdOf(c) === id).at(-1);
      if (last?.type === 'delete') continue;
      const base = last ? Number(last.record!.version_enregistrement) : server.get(id)!;
      const op = `op-${n++}`;
      saved.push(op);
      recordOf.set(op, id);
      const change = s.remove
        ? { type: 'delete' as const, id }
        : { type: 'upsert' as const, record: { id, version_enregistrement: base + 1 } };
      queue = enqueue(queue, conflicts, { op_uuid: op, table: 't', ...change, base_version: base, cree_le: '', auteur: author });
    } else if (s.kind === 'send') {
      const author = AUTHORS[s.author]!;
      const batch = nextBatch(queue, conflicts, author, new Set());
      expect(new Set(batch.map(recordIdOf)).size).toBe(batch.length);
      for (const change of batch) {
        expect(change.auteur).toBe(author);
        expect(change.suite).toBeUndefined();
        const id = recordIdOf(change);
        const current = server.get(id)!;
        if (s.refuse) {
          queue = settle(queue, change, change.base_version);
          dropped.add(change.op_uuid);
        } else if (!change.force && change.base_version! < current) {
          const local = change.record ?? { id };
          conflicts = [...conflicts, { id, table: 't', local, distant: { id, version_enregistrement: current }, source: 'wifi', auteur: author, suppression: change.type === 'delete' }];
          queue = queue.filter((c) => c.op_uuid !== change.op_uuid);
          dropped.add(change.op_uuid);
        } else {
          // A base the server never gave would be larger than its version: an edit overwritten unseen.
          if (!change.force) expect(change.base_version).toBe(current);
          const version = Math.max(current, change.base_version ?? 0) + 1;
          server.set(id, version);
          accepted.push(change.op_uuid);
          queue = settle(queue, change, acceptedVersion(change, { version_enregistrement: version }));
        }
      }
    } else if (s.kind === 'elsewhere') {
      const id = RECORDS[s.record]!;
      server.set(id, server.get(id)! + 1);
    } else {
      const author = AUTHORS[s.author]!;
      const conflict = conflicts.find((c) => c.auteur === author);
      if (!conflict) continue;
      const held = queue.filter((c) => c.auteur === author && recordIdOf(c) === conflict.id);
      for (const c of held) dropped.add(c.op_uuid);
      queue = withoutRecord(queue, 't', conflict.id, author);
      conflicts = conflicts.filter((c) => c !== conflict);
      if (s.keepMine) {
        const mine = held.at(-1) ?? { type: conflict.suppression ? ('delete' as const) : ('upsert' as const), record: conflict.local };
        const forced = mine.type === 'delete' ? { type: 'delete' as const, id: conflict.id } : { type: 'upsert' as const, record: mine.record };
        queue = [...queue, { op_uuid: `op-${n++}`, table: 't', ...forced, base_version: Number(conflict.distant.version_enregistrement), cree_le: '', auteur: author, force: true }];
      }
    }
  }
  // Each record's saved changes are accepted in the order they were saved.
  for (const id of RECORDS) {
    const numbers = accepted.filter((op) => recordOf.get(op) === id).map((op) => Number(op.slice(3)));
    expect(numbers).toEqual([...numbers].sort((x, y) => x - y));
  }
  // Every saved change was sent, refused or chosen over by its author, or still waits.
  const waiting = new Set(queue.map((c) => c.op_uuid));
  for (const op of saved) expect(accepted.includes(op) || dropped.has(op) || waiting.has(op)).toBe(true);
}

describe('queue rules over random schedules', () => {
  it('a deletion queued behind a refused edit starts from the version the edit started from', () => {
    run([
      { kind: 'save', author: 0, record: 0, remove: false },
      { kind: 'save', author: 0, record: 0, remove: true },
      { kind: 'send', author: 0, refuse: true },
      { kind: 'send', author: 0, refuse: false },
    ]);
  });

  it('no accepted change rests on a version the server did not give, and none is lost', () => {
    fc.assert(
      fc.property(fc.array(step, { maxLength: 40 }), (steps) => run(steps)),
      { numRuns: 300, seed: 2412 },
    );
  });
});
