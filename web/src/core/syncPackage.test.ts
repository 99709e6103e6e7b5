import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MODULES } from './catalogue';
import { getDatabase } from './db';
import { countModuleRecords } from './recordCounts';
import { deleteRecords, readTombstones, writeRecord, type Record } from './store';
import { mergeIncomingTable, resolvedVersion, type SyncConflict, type SyncRecord } from './syncMerge';
import { buildSyncPackage, importMessage, importSyncPackage, resolvePackageConflict } from './syncPackage';
import { exportPackage, importPackageFile, utf8Pieces } from './syncPackageWork';
import { journalEntries, resetDatabase } from './testSupport';

const SOINS = MODULES[0]!.table;
const AUTRE = MODULES[1]!.table;

beforeEach(resetDatabase);
afterEach(() => vi.restoreAllMocks());

const rec = (fields: { [k: string]: unknown }): SyncRecord => ({ id: 'a', ...fields });

describe('mergeIncomingTable', () => {
  const local = rec({ version_enregistrement: 3, nom: 'Mbemba', modifie_le: 't1', op_uuid: 'o1' });
  const cases: [string, SyncRecord, 'ajoutes' | 'remplaces' | 'conflits' | 'ignore'][] = [
    ['unknown id', { ...local, id: 'b' }, 'ajoutes'],
    ['higher version', { ...local, version_enregistrement: 4, nom: 'Autre' }, 'remplaces'],
    ['same version, only modifie_le and op_uuid differ', { ...local, modifie_le: 't2', op_uuid: 'o2' }, 'ignore'],
    ['same version, one business value differs', { ...local, nom: 'Autre' }, 'conflits'],
    ['same version, a field only on the incoming side', { ...local, ville: 'Pointe-Noire' }, 'conflits'],
    ['same version, a field only on the local side', rec({ version_enregistrement: 3, modifie_le: 't1', op_uuid: 'o1' }), 'conflits'],
    ['lower version', { ...local, version_enregistrement: 2, nom: 'Autre' }, 'ignore'],
    ['incoming version missing', rec({ nom: 'Autre' }), 'ignore'],
  ];

  it.each(cases)('%s', (_, incoming, expected) => {
    const result = mergeIncomingTable([local], [incoming], SOINS);
    const where = (['ajoutes', 'remplaces', 'conflits'] as const).filter((k) => result[k].length > 0);
    expect(where).toEqual(expected === 'ignore' ? [] : [expected]);
    if (expected === 'conflits') {
      expect(result.conflits[0]).toEqual({ table: SOINS, id: 'a', local, distant: incoming, source: 'paquet' });
    }
  });

  it('ignores a record whose version is missing on the local side only', () => {
    const unversioned = rec({ nom: 'Mbemba' });
    const result = mergeIncomingTable([unversioned], [rec({ version_enregistrement: 4, nom: 'Autre' })], SOINS);
    expect(result).toEqual({ ajoutes: [], remplaces: [], conflits: [] });
  });

  it('two missing versions count as equal', () => {
    const result = mergeIncomingTable([rec({ nom: 'x' })], [rec({ nom: 'y' })], SOINS);
    expect(result.conflits).toHaveLength(1);
  });

  it.each([
    [3, 3, 4],
    [2, 5, 6],
    [undefined, undefined, 2],
  ])('resolving versions %s and %s stores %s', (a, b, expected) => {
    const conflict = { table: SOINS, id: 'a', local: { version_enregistrement: a }, distant: { version_enregistrement: b }, source: 'paquet' } as SyncConflict;
    expect(resolvedVersion(conflict)).toBe(expected);
  });
});

describe('exchange packages', () => {
  it('records brought in by a package are in the kept counts', async () => {
    await writeRecord(SOINS, { patient_nom: 'Déjà là' }, 'u');
    expect((await countModuleRecords())[SOINS]).toBe(1);
    const pack = { tables: { [SOINS]: [{ id: 'n1', version_enregistrement: 1 }, { id: 'n2', version_enregistrement: 1 }] }, tombstones: [] };
    await importSyncPackage(JSON.stringify(pack), 'u');
    expect((await countModuleRecords())[SOINS]).toBe(3);
  });

  it('importing a package just exported from the same device changes nothing', async () => {
    await writeRecord(SOINS, { patient_nom: 'Un' }, 'u');
    await writeRecord(AUTRE, { x: 'Deux' }, 'u');
    await writeRecord(SOINS, { patient_nom: 'Exercice' }, 'u', true);
    const pack = await buildSyncPackage();
    expect(pack.tables[SOINS]).toHaveLength(1);
    const before = await (await getDatabase()).getAll(SOINS);
    const result = await importSyncPackage(JSON.stringify(pack), 'u');
    expect(result).toMatchObject({ ajoutes: 0, remplaces: 0, supprimes: 0, conflits: [] });
    expect(await (await getDatabase()).getAll(SOINS)).toEqual(before);
  });

  it('applies deletion markers first, stores records as they came, and journals the counts', async () => {
    const gone = await writeRecord(SOINS, { patient_nom: 'Effacé' }, 'u');
    const kept = await writeRecord(SOINS, { patient_nom: 'Local' }, 'u');
    const incoming = [
      { ...kept, patient_nom: 'Distant' },
      { ...kept, id: 'nouveau', version_enregistrement: 7 },
    ];
    const text = JSON.stringify({ tables: { [SOINS]: incoming }, tombstones: [{ table: SOINS, id: gone.id, deleted_at: 'x', deleted_by: 'v' }] });
    const result = (await importSyncPackage(text, 'u'))!;
    expect(importMessage(result)).toBe('Synchronisation : 1 ajouté(s), 0 mis à jour, 1 supprimé(s), 1 conflit(s) à arbitrer.');
    const db = await getDatabase();
    expect(await db.get(SOINS, gone.id)).toBeUndefined();
    expect(await db.get(SOINS, 'nouveau')).toEqual(incoming[1]);
    const last = (await journalEntries()).at(-1)!;
    expect([last.action, last.details]).toEqual(['IMPORT_PAQUET_SYNC', 'ajoutes=1;remplaces=0;supprimes=1;conflits=1;ignores=0']);
  });

  it('a record deleted here and still in a package comes back; the marker stays', async () => {
    const record = await writeRecord(SOINS, { patient_nom: 'Revient' }, 'u');
    await deleteRecords(SOINS, [record.id], 'u');
    await importSyncPackage(JSON.stringify({ tables: { [SOINS]: [record] }, tombstones: [] }), 'u');
    expect(await (await getDatabase()).get(SOINS, record.id)).toEqual(record);
    expect((await readTombstones()).map((t) => t.id)).toEqual([record.id]);
  });

  it('keeps every valid record of a package that also holds junk', async () => {
    const valid = { id: 'ok-1', version_enregistrement: 1, nom: 'Bon' };
    const text = JSON.stringify({
      tables: { [SOINS]: [valid, { nom: 'sans id' }, 42, null, { id: '' }], [AUTRE]: 'pas une liste', comptes: [{ id: 'pirate', role: 'proprietaire' }] },
      tombstones: [7, null, { table: SOINS }, { table: 'comptes', id: 'x' }],
    });
    const result = (await importSyncPackage(text, 'u'))!;
    expect(result).toMatchObject({ ajoutes: 1, supprimes: 0, ignores: 4 });
    expect(importMessage(result)).toContain('4 élément(s) sans identifiant ignoré(s).');
    const db = await getDatabase();
    expect(await db.get(SOINS, 'ok-1')).toEqual(valid);
    expect(await db.getAll('comptes')).toEqual([]);
  });

  it.each([
    ['only tables', { tables: { [SOINS]: [{ id: 'n1', version_enregistrement: 1 }] } }, { ajoutes: 1, supprimes: 0 }],
    ['only deletion markers', { tombstones: [{ table: SOINS, id: 'gone', deleted_at: '2026-01-01T00:00:00.000Z', deleted_by: 'u' }] }, { ajoutes: 0, supprimes: 1 }],
  ])('a package holding %s imports', async (_, pack, counts) => {
    await writeRecord(SOINS, { id: 'gone', patient_nom: 'À supprimer' }, 'u');
    expect(await importSyncPackage(JSON.stringify(pack), 'u')).toMatchObject(counts);
    expect((await readTombstones()).some((t) => t.id === 'gone')).toBe(counts.supprimes === 1);
  });

  it.each([['not JSON', '{"tables":'], ['a list', '[]'], ['no tables nor markers', '{"a":1}'], ['empty', '']])(
    '%s is not a package',
    async (_, text) => {
      expect(await importSyncPackage(text, 'u')).toBeNull();
    },
  );

  it('keeps the conflicts found and journals what it stored when a module fails part-way', async () => {
    const local = await writeRecord(SOINS, { patient_nom: 'Local' }, 'u');
    const put = IDBObjectStore.prototype.put;
    vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(function (this: IDBObjectStore, value: unknown, key?: IDBValidKey) {
      if ((value as { id?: unknown }).id === 'boom') throw new DOMException('Disque plein', 'QuotaExceededError');
      return put.call(this, value, key);
    });
    const pack = {
      tables: { [SOINS]: [{ ...local, patient_nom: 'Distant' }, { id: 'n1', version_enregistrement: 1 }], [AUTRE]: [{ id: 'boom', version_enregistrement: 1 }] },
      tombstones: [],
    };
    const result = (await importSyncPackage(JSON.stringify(pack), 'chef'))!;
    expect(result).toMatchObject({ ajoutes: 1, echec: true });
    expect(result.conflits.map((c) => c.id)).toEqual([local.id]);
    expect((await journalEntries()).at(-1)).toMatchObject({ action: 'IMPORT_PAQUET_SYNC', details: 'ajoutes=1;remplaces=0;supprimes=0;conflits=1;ignores=0;echec=1' });
  });

  describe('resolving from the record as it stands', () => {
    async function conflictOn(patient: string) {
      const local = await writeRecord(SOINS, { patient_nom: patient }, 'u');
      return { table: SOINS, id: local.id, local, distant: { ...local, patient_nom: 'Distant' }, source: 'paquet' } as SyncConflict;
    }
    const stored = async (id: string) => (await (await getDatabase()).get(SOINS, id)) as Record | undefined;

    it('shows the conflict again, writing nothing, when the record was edited since the import', async () => {
      const conflict = await conflictOn('Local');
      const edited = await writeRecord(SOINS, { ...conflict.local, op_uuid: '', patient_nom: 'Modifié depuis' }, 'u');
      const before = (await journalEntries()).length;
      const resolution = await resolvePackageConflict(conflict, 'local', 'chef');
      expect(resolution).toEqual({ outcome: 'modifie', conflict: { ...conflict, local: edited } });
      expect(await stored(conflict.id)).toEqual(edited);
      expect((await journalEntries()).length).toBe(before);
    });

    it.each([
      ['local', undefined, 0],
      ['distant', 'Distant', 1],
    ] as const)('with the record deleted since, keeping %s leaves %s stored and the count right', async (choice, nom, count) => {
      const conflict = await conflictOn('Local');
      await deleteRecords(SOINS, [conflict.id], 'u');
      expect(await resolvePackageConflict(conflict, choice, 'chef')).toMatchObject({ outcome: 'resolu' });
      expect((await stored(conflict.id))?.patient_nom).toBe(nom);
      expect((await countModuleRecords())[SOINS]).toBe(count);
    });
  });

  it.each([
    ['local', 'CONFLIT_RESOLU_LOCAL', 'Local', 'version locale conservée'],
    ['distant', 'CONFLIT_RESOLU_DISTANT', 'Distant', 'version distante appliquée'],
  ] as const)('resolving with %s stores above both versions and journals it', async (choice, action, nom, shown) => {
    const local = await writeRecord(SOINS, { patient_nom: 'Local' }, 'u');
    const conflict: SyncConflict = { table: SOINS, id: local.id, local, distant: { ...local, patient_nom: 'Distant' }, source: 'paquet' };
    const resolution = await resolvePackageConflict(conflict, choice, 'chef');
    expect(resolution.outcome === 'resolu' && resolution.message).toBe(`Conflit résolu sur ${local.id.slice(0, 10)} (${shown}).`);
    const stored = (await (await getDatabase()).get(SOINS, local.id)) as Record;
    expect([stored.patient_nom, stored.version_enregistrement]).toEqual([nom, 2]);
    expect(stored.op_uuid).not.toBe(local.op_uuid);
    const last = (await journalEntries()).at(-1)!;
    expect([last.utilisateur, last.action, last.cible, last.details]).toEqual(['chef', action, `${SOINS}:${local.id}`, 'version=2']);
  });
});

describe('package files', () => {
  const decoded = (pieces: Uint8Array[]) => Buffer.concat(pieces).toString('utf8');

  it.each([
    ['ASCII only', 'abcdefgh', 3],
    ['accents across piece ends', 'Aïcha N’Goma — Pointe-Noire', 4],
    ['a character outside the basic plane at a piece end', 'ab😀cd😀', 3],
  ])('writes UTF-8 pieces that each decode on their own: %s', (_, text, slice) => {
    const pieces = [...utf8Pieces(text, slice)];
    expect(pieces.length).toBeGreaterThan(1);
    expect(pieces.map((p) => Buffer.from(p).toString('utf8')).join('')).toBe(text);
  });

  it('exports the indented package text and imports the file back', async () => {
    const record = await writeRecord(SOINS, { patient_nom: 'Aïcha N’Goma' }, 'u');
    await deleteRecords(AUTRE, ['parti'], 'u');
    const now = new Date('2026-12-01T10:00:00.000Z');
    const exported = await exportPackage(now);
    const pieces: Uint8Array[] = [];
    for await (const piece of exported.pieces) pieces.push(piece);
    const text = decoded(pieces);
    expect(text).toBe(JSON.stringify(await buildSyncPackage(now), null, 2));
    expect(exported.tombstones).toBe(1);

    await resetDatabase();
    const result = await importPackageFile(new Blob([text]), 'u');
    expect(result).toMatchObject({ ajoutes: 1, remplaces: 0, supprimes: 0, conflits: [] });
    expect(await (await getDatabase()).get(SOINS, record.id)).toEqual(record);
    expect(await importPackageFile(new Blob(['pas un paquet']), 'u')).toBeNull();
  });
});
