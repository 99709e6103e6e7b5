import 'fake-indexeddb/auto';
import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDatabase, JOURNAL_STORE } from './db';
import {
  appendAuditEntry,
  GENESIS_HASH,
  readLatestAuditEntries,
  verifyAuditChain,
  type AuditEntry,
} from './journal';
import { journalEntries, resetDatabase } from './testSupport';

beforeEach(resetDatabase);

afterEach(() => vi.useRealTimers());

// One second apart, so that a test can move an entry in time without
// passing its neighbours.
async function appendSeveral(count: number): Promise<AuditEntry[]> {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-11-29T08:00:00.000Z'));
  const entries: AuditEntry[] = [];
  for (let i = 0; i < count; i++) {
    vi.advanceTimersByTime(1000);
    entries.push(await appendAuditEntry('admin', 'CREATION', `consultations_soins:r${i}`, `version=${i}`));
  }
  return entries;
}

describe('appendAuditEntry', () => {
  it('starts the chain at 64 zeros and seals the exact chaining text', async () => {
    const first = await appendAuditEntry('admin', 'INITIALISATION', 'appareil_maitre', 'Centre | Kuvela');
    const second = await appendAuditEntry('collab_wifi', 'SUPPRESSION_GROUPEE', 'caisse_centre_soins', 'nb=2');

    expect(first.hash_precedent).toBe(GENESIS_HASH);
    expect(first.hash_precedent).toMatch(/^0{64}$/);
    const text = `${GENESIS_HASH}|${first.horodatage}|admin|INITIALISATION|appareil_maitre|Centre | Kuvela`;
    expect(first.hash_courant).toBe(createHash('sha256').update(text).digest('hex'));
    expect(first.horodatage).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(second.hash_precedent).toBe(first.hash_courant);
    expect(await journalEntries()).toEqual([first, second]);
  });

  it('keeps append order when every append falls in the same millisecond', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-11-29T08:15:30.123Z'));
    const appended = await Promise.all(
      Array.from({ length: 40 }, (_, i) => appendAuditEntry('admin', 'CREATION', `t:${i}`, `n=${i}`)),
    );

    const stored = await journalEntries();
    expect(stored.map((e) => e.cible)).toEqual(appended.map((e) => e.cible));
    expect(stored.map((e) => e.cible)).toEqual(Array.from({ length: 40 }, (_, i) => `t:${i}`));
    expect(new Set(stored.map((e) => e.hash_precedent)).size).toBe(40);
    expect(await verifyAuditChain()).toEqual({ intact: true, total: 40 });
    expect(await verifyAuditChain(undefined, 7)).toEqual({ intact: true, total: 40 });
  });

  it('keeps chaining forward when the clock is set back', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-11-29T08:00:00.000Z'));
    const before = await appendAuditEntry('admin', 'A', 'x', '');
    vi.setSystemTime(new Date('2026-11-28T08:00:00.000Z'));
    const after = await appendAuditEntry('admin', 'B', 'x', '');

    expect(after.horodatage > before.horodatage).toBe(true);
    expect(after.hash_precedent).toBe(before.hash_courant);
    expect(await verifyAuditChain()).toEqual({ intact: true, total: 2 });
  });
});

describe('verifyAuditChain', () => {
  it('finds an empty journal intact', async () => {
    expect(await verifyAuditChain()).toEqual({ intact: true, total: 0 });
  });

  it('finds a one-entry journal intact', async () => {
    await appendSeveral(1);
    expect(await verifyAuditChain()).toEqual({ intact: true, total: 1 });
  });

  it.each([
    ['hash_precedent', { hash_precedent: 'f'.repeat(64) }],
    ['horodatage', { horodatage: '2026-11-29T08:00:03.001Z' }],
    ['utilisateur', { utilisateur: 'intrus' }],
    ['action', { action: 'MODIFICATION' }],
    ['cible', { cible: 'consultations_soins:autre' }],
    ['details', { details: 'version=99' }],
    ['hash_courant', { hash_courant: 'a'.repeat(64) }],
  ])('reports the entry whose %s was changed', async (_, change) => {
    const entries = await appendSeveral(5);
    expect(entries[2]!.horodatage).toBe('2026-11-29T08:00:03.000Z');
    const db = await getDatabase();
    await db.put(JOURNAL_STORE, { ...entries[2]!, ...change });

    expect(await verifyAuditChain()).toEqual({ intact: false, total: 5, anomalieIndex: 2 });
    // Read two at a time, the entry still shows at its place in chain order.
    expect(await verifyAuditChain(undefined, 2)).toEqual({ intact: false, total: 5, anomalieIndex: 2 });
  });

  it('checks in pieces, reports its progress and lets the page run between pieces', async () => {
    await appendSeveral(5);
    const seen: string[] = [];
    const result = await verifyAuditChain((checked, total) => {
      if (seen.length === 0) setTimeout(() => seen.push('page'), 0);
      seen.push(`${checked}/${total}`);
    }, 2);
    expect(result).toEqual({ intact: true, total: 5 });
    expect(seen).toEqual(['2/5', 'page', '4/5', '5/5']);
  });

  it('leaves entries appended during the check to the next one, whatever their place in key order', async () => {
    await appendSeveral(6);
    const appends: Promise<unknown>[] = [];
    const result = await verifyAuditChain(() => {
      if (appends.length < 3) appends.push(appendAuditEntry('admin', 'CREATION', `t:pendant-${appends.length}`, 'version=1'));
    }, 2);
    await Promise.all(appends);
    expect(result).toEqual({ intact: true, total: 6 });
    expect(await verifyAuditChain()).toEqual({ intact: true, total: 9 });
  });

  it('does not seal the entry id', async () => {
    const entries = await appendSeveral(3);
    const db = await getDatabase();
    await db.delete(JOURNAL_STORE, entries[1]!.id);
    await db.put(JOURNAL_STORE, { ...entries[1]!, id: 'autre-identifiant' });

    expect(await verifyAuditChain()).toEqual({ intact: true, total: 3 });
  });

  it('reports position 0 when the first entry is removed', async () => {
    const entries = await appendSeveral(4);
    const db = await getDatabase();
    await db.delete(JOURNAL_STORE, entries[0]!.id);

    expect(await verifyAuditChain()).toEqual({ intact: false, total: 3, anomalieIndex: 0 });
  });
});

describe('readLatestAuditEntries', () => {
  it('gives the newest entries first, up to the limit', async () => {
    const entries = await appendSeveral(6);
    const latest = await readLatestAuditEntries(4);
    expect(latest.map((e) => e.id)).toEqual(entries.slice(2).reverse().map((e) => e.id));
  });
});
