import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyFormulas, MODULES } from './catalogue';
import {
  ACCOUNTS_STORE,
  getDatabase,
  JOURNAL_STORE,
  META_STORE,
  SETTINGS_STORE,
} from './db';
import { appendAuditEntry, verifyAuditChain } from './journal';
import {
  applyTombstones,
  clearSamples,
  deleteRecords,
  generateSamples,
  mergeTombstones,
  readNewestRecords,
  readRecords,
  readTombstones,
  restoreStoreData,
  StoreError,
  writeRecord,
  type Record,
} from './store';
import { countModuleRecords } from './recordCounts';
import { journalEntries, resetDatabase } from './testSupport';
import { TOMBSTONES_KEY } from './tombstones';

const SOINS = 'consultations_soins';
const CAISSE = 'caisse_centre_soins';

beforeEach(resetDatabase);

afterEach(() => vi.restoreAllMocks());

async function journalLines(): Promise<string[]> {
  return (await journalEntries()).map((e) => `${e.utilisateur} ${e.action} ${e.cible} ${e.details}`);
}

async function stored(table: string, id: string): Promise<Record | undefined> {
  const db = await getDatabase();
  return (await db.get(table, id)) as Record | undefined;
}

async function setMeta(cle: string, valeur: unknown): Promise<void> {
  const db = await getDatabase();
  await db.put(META_STORE, { cle, valeur });
}

describe('database layout', () => {
  it('opens version 1 of kuvela_com_kuvela_centre_soins with every store and index', async () => {
    const db = await getDatabase();
    expect(db.name).toBe('kuvela_com_kuvela_centre_soins');
    expect(db.version).toBe(1);
    const expected: { [store: string]: [string, string[]] } = {
      comptes: ['id', ['actif', 'identifiant', 'role']],
      parametres: ['cle', []],
      journal: ['id', ['action', 'cible', 'horodatage']],
      meta: ['cle', []],
      formation: ['id', ['apprenant_id', 'etat', 'module_id']],
      consultations_soins: ['id', ['code_soin', 'date_soin', 'patient_nom', 'motif_acte']],
      gardes_paramedicales: ['id', ['code_garde', 'date_garde', 'agent_nom', 'qualification']],
      pharmacie_communautaire: [
        'id',
        ['code_med', 'designation_dci', 'forme_dosage', 'quantite_stock'],
      ],
      campagnes_prevention: ['id', ['code_action', 'date_action', 'programme_sante', 'zone_quartier']],
      caisse_centre_soins: [
        'id',
        ['numero_piece', 'date_operation', 'type_mouvement', 'poste_caisse'],
      ],
    };
    const systemIndexes = ['cree_le', 'est_exemple', 'est_formation'];
    expect([...db.objectStoreNames].sort()).toEqual(Object.keys(expected).sort());
    const tx = db.transaction([...db.objectStoreNames]);
    for (const [name, [keyPath, indexes]] of Object.entries(expected)) {
      const store = tx.objectStore(name);
      const wanted = name.includes('_') ? [...systemIndexes, ...indexes] : indexes;
      expect(store.keyPath, name).toBe(keyPath);
      expect(store.autoIncrement, name).toBe(false);
      expect([...store.indexNames].sort(), name).toEqual([...wanted].sort());
      for (const index of wanted) expect(store.index(index).keyPath).toBe(index);
    }
  });
});

describe('writeRecord', () => {
  it('applies the same operation only once', async () => {
    const values = { id: 'r1', op_uuid: 'op-1', patient_nom: 'Awa' };
    const first = await writeRecord(SOINS, values, 'admin');
    const again = await writeRecord(SOINS, values, 'admin');

    expect(again).toEqual(first);
    expect(first.version_enregistrement).toBe(1);
    expect(await readRecords(SOINS)).toHaveLength(1);
    expect(await journalLines()).toEqual([`admin CREATION ${SOINS}:r1 version=1`]);
  });

  it('creates a new record each time the values carry no id', async () => {
    const a = await writeRecord(SOINS, { patient_nom: 'Awa' }, 'admin');
    const b = await writeRecord(SOINS, { patient_nom: 'Awa' }, 'admin');

    expect(a.id).not.toBe(b.id);
    expect(a.op_uuid).not.toBe(b.op_uuid);
    expect(await readRecords(SOINS)).toHaveLength(2);
  });

  it('raises the version by one and keeps the creation instant, whatever the values say', async () => {
    const created = await writeRecord(SOINS, { id: 'r1', patient_nom: 'Awa', age_patient: 30 }, 'admin');
    await new Promise((r) => setTimeout(r, 5));
    const changed = await writeRecord(
      SOINS,
      {
        id: 'r1',
        patient_nom: 'Awa K.',
        version_enregistrement: 41,
        cree_le: '2000-01-01T00:00:00.000Z',
        modifie_le: '2000-01-01T00:00:00.000Z',
      },
      'collab',
    );

    expect(changed).toMatchObject({
      id: 'r1',
      patient_nom: 'Awa K.',
      age_patient: 30,
      version_enregistrement: 2,
      cree_le: created.cree_le,
      est_formation: false,
    });
    expect(changed.modifie_le > created.modifie_le).toBe(true);
    expect(changed.op_uuid).not.toBe(created.op_uuid);
    expect(await stored(SOINS, 'r1')).toEqual(changed);
    expect(await journalLines()).toEqual([
      `admin CREATION ${SOINS}:r1 version=1`,
      `collab MODIFICATION ${SOINS}:r1 version=2`,
    ]);
  });

  it.each([
    ['an account store', ACCOUNTS_STORE],
    ['the settings store', SETTINGS_STORE],
    ['the journal', JOURNAL_STORE],
    ['an unknown store', 'patients'],
  ])('refuses %s, and so does deleteRecords', async (_, table) => {
    await expect(writeRecord(table, { id: 'x', role: 'proprietaire' }, 'collab_wifi')).rejects.toThrow(
      StoreError,
    );
    await expect(deleteRecords(table, ['x'], 'collab_wifi')).rejects.toThrow(/Table inconnue/);
    const db = await getDatabase();
    expect(await db.count(ACCOUNTS_STORE)).toBe(0);
    expect(await journalEntries()).toEqual([]);
    expect(await readTombstones()).toEqual([]);
  });

  it('revives a deleted record by withdrawing its deletion marker', async () => {
    await deleteRecords(SOINS, ['r1', 'r2'], 'admin');
    await writeRecord(SOINS, { id: 'r1', patient_nom: 'Awa' }, 'admin');

    expect((await readTombstones()).map((t) => t.id)).toEqual(['r2']);
  });

  it('in practice mode writes neither the journal nor the deletion markers', async () => {
    await deleteRecords(SOINS, ['r1'], 'admin');
    const record = await writeRecord(SOINS, { id: 'r1', patient_nom: 'Exercice' }, 'admin', true);

    expect(record.est_formation).toBe(true);
    expect((await readTombstones()).map((t) => t.id)).toEqual(['r1']);
    expect(await journalLines()).toEqual([`admin SUPPRESSION_GROUPEE ${SOINS} nb=1`]);
  });
});

describe('readRecords', () => {
  it('reads a large table whole, a piece at a time', async () => {
    const db = await getDatabase();
    const tx = db.transaction(SOINS, 'readwrite');
    for (let i = 0; i < 2100; i++) void tx.store.put({ id: `r${String(i).padStart(4, '0')}`, est_formation: false });
    await tx.done;
    const reads = vi.spyOn(IDBObjectStore.prototype, 'getAll');
    const records = await readRecords(SOINS);
    expect(records.map((r) => r.id)).toEqual(Array.from({ length: 2100 }, (_, i) => `r${String(i).padStart(4, '0')}`));
    expect(reads.mock.calls.map(([, count]) => count)).toEqual([1000, 1000, 1000]);
  });
});

describe('readNewestRecords', () => {
  // Stored straight in creation order; `f` marks a practice record.
  async function storeCreated(specs: string[]): Promise<void> {
    const db = await getDatabase();
    for (const [i, spec] of specs.entries()) {
      const instant = new Date(Date.UTC(2026, 0, 1, 0, i)).toISOString();
      await db.put(SOINS, { id: `r${i}`, cree_le: instant, modifie_le: instant, est_formation: spec === 'f' });
    }
  }
  const operational = (record: Record) => record.est_formation !== true;

  it.each([
    ['newest first, cut at the limit', ['o', 'o', 'o', 'o'], 2, undefined, operational, ['r3', 'r2']],
    ['skips what the filter refuses', ['o', 'f', 'o', 'f'], 5, undefined, operational, ['r2', 'r0']],
    ['stops after the records it may scan', ['o', 'f', 'f', 'f'], 2, 3, operational, []],
    ['reads practice records alone', ['o', 'f', 'o', 'f'], 5, undefined, (r: Record) => r.est_formation === true, ['r3', 'r1']],
    ['an empty table', [], 3, undefined, operational, []],
  ])('%s', async (_name, specs, limit, scanned, keep, ids) => {
    await storeCreated(specs);
    const found = await readNewestRecords(SOINS, limit, keep, scanned);
    expect(found.map((r) => r.id)).toEqual(ids);
  });

  it('refuses a table outside the modules', async () => {
    await expect(readNewestRecords(JOURNAL_STORE, 3, () => true)).rejects.toBeInstanceOf(StoreError);
  });
});

describe('deleteRecords', () => {
  it('marks and journals every id given, stored or not', async () => {
    await writeRecord(SOINS, { id: 'r1' }, 'admin');
    expect(await deleteRecords(SOINS, ['r1', 'absent'], 'collab')).toBe(2);

    expect(await readRecords(SOINS)).toEqual([]);
    expect(await readTombstones()).toEqual([
      { table: SOINS, id: 'r1', deleted_at: expect.any(String), deleted_by: 'collab' },
      { table: SOINS, id: 'absent', deleted_at: expect.any(String), deleted_by: 'collab' },
    ]);
    expect((await journalLines()).at(-1)).toBe(`collab SUPPRESSION_GROUPEE ${SOINS} nb=2`);
  });

  it('writes nothing for an empty list', async () => {
    expect(await deleteRecords(SOINS, [], 'admin')).toBe(0);
    expect(await journalEntries()).toEqual([]);
  });

  it('keeps the 2000 latest markers, updating a repeated pair in place', async () => {
    await deleteRecords(SOINS, ['a', 'b'], 'premier');
    await deleteRecords(SOINS, ['a'], 'second');
    const many = Array.from({ length: 1999 }, (_, i) => `n${i}`);
    await deleteRecords(CAISSE, many, 'admin');

    const list = await readTombstones();
    expect(list).toHaveLength(2000);
    expect(list[0]).toMatchObject({ table: SOINS, id: 'b' });
    expect(list.some((t) => t.id === 'a')).toBe(false);
    expect(list.at(-1)).toMatchObject({ table: CAISSE, id: 'n1998' });
  });

  it('treats a malformed marker list as empty and rewrites it as a list', async () => {
    await setMeta(TOMBSTONES_KEY, { pas: 'une liste' });
    expect(await readTombstones()).toEqual([]);
    await deleteRecords(SOINS, ['r1'], 'admin');
    expect((await readTombstones()).map((t) => t.id)).toEqual(['r1']);
  });

  it('drops list entries that cannot name a record', async () => {
    const good = { table: SOINS, id: 'r1', deleted_at: '2026-11-29T08:00:00.000Z', deleted_by: 'a' };
    await setMeta(TOMBSTONES_KEY, [null, 42, 'r1', { table: SOINS }, good]);
    expect(await readTombstones()).toEqual([good]);
  });
});

it('keeps one unforked chain when saves, deletions and other entries run at once', async () => {
  await Promise.all([
    ...Array.from({ length: 15 }, (_, i) => writeRecord(SOINS, { id: `r${i}` }, 'admin')),
    ...Array.from({ length: 5 }, (_, i) => deleteRecords(CAISSE, [`c${i}`], 'collab')),
    ...Array.from({ length: 5 }, (_, i) => appendAuditEntry('admin', 'MAJ_PARAMETRES', 'structure', `n${i}`)),
    generateSamples('admin'),
  ]);

  expect(await verifyAuditChain()).toEqual({ intact: true, total: 26 });
});

describe('an aborted write', () => {
  // The journal id comes from the random source: making it repeat makes the
  // journal append fail on a duplicate key, after the record and marker
  // changes were already made in the same transaction.
  function repeatRandomValues(): void {
    vi.spyOn(crypto, 'getRandomValues').mockImplementation((array) => {
      new Uint8Array(array.buffer, array.byteOffset, array.byteLength).fill(7);
      return array;
    });
  }

  it('leaves neither the record, nor the marker change, nor the journal entry', async () => {
    await deleteRecords(SOINS, ['r2'], 'admin');
    repeatRandomValues();
    await writeRecord(SOINS, { id: 'r1', op_uuid: 'op-a' }, 'admin');

    await expect(writeRecord(SOINS, { id: 'r2', op_uuid: 'op-b' }, 'admin')).rejects.toThrow();
    await expect(deleteRecords(SOINS, ['r1'], 'admin')).rejects.toThrow();

    expect(await stored(SOINS, 'r2')).toBeUndefined();
    expect(await stored(SOINS, 'r1')).toMatchObject({ version_enregistrement: 1 });
    expect((await readTombstones()).map((t) => t.id)).toEqual(['r2']);
    expect(await journalLines()).toEqual([
      `admin SUPPRESSION_GROUPEE ${SOINS} nb=1`,
      `admin CREATION ${SOINS}:r1 version=1`,
    ]);
    expect(await verifyAuditChain()).toEqual({ intact: true, total: 2 });
  });
});

describe('mergeTombstones and applyTombstones', () => {
  const marker = (table: string, id: string, by = 'poste2') => ({
    table,
    id,
    deleted_at: '2026-11-29T08:00:00.000Z',
    deleted_by: by,
  });

  it('merges by pair, in place, and returns the kept list', async () => {
    await deleteRecords(SOINS, ['a', 'b'], 'admin');
    const kept = await mergeTombstones([marker(SOINS, 'b', 'distant'), marker(CAISSE, 'c')]);

    expect(kept.map((t) => `${t.table}:${t.id}:${t.deleted_by}`)).toEqual([
      `${SOINS}:a:admin`,
      `${SOINS}:b:distant`,
      `${CAISSE}:c:poste2`,
    ]);
    expect(await readTombstones()).toEqual(kept);
  });

  it('deletes the named records, counts each once and journals the count', async () => {
    await writeRecord(SOINS, { id: 'r1' }, 'admin');
    await writeRecord(CAISSE, { id: 'c1' }, 'admin');
    const count = await applyTombstones(
      [marker(SOINS, 'r1'), marker(CAISSE, 'c1'), marker(CAISSE, 'absent'), marker(SOINS, 'r1', 'autre')],
      'admin',
    );

    expect(count).toBe(2);
    expect(await readRecords(SOINS)).toEqual([]);
    expect(await readRecords(CAISSE)).toEqual([]);
    expect(await readTombstones()).toHaveLength(3);
    expect((await journalLines()).at(-1)).toBe('admin SYNC_TOMBSTONES sync_locale nb=2');
  });

  it('skips markers outside the module tables but keeps them', async () => {
    const before = await journalEntries();
    const count = await applyTombstones([marker('comptes', 'u1'), marker(SOINS, '')], 'admin');

    expect(count).toBe(0);
    expect(await journalEntries()).toEqual(before);
    expect((await readTombstones()).map((t) => t.table)).toEqual(['comptes', SOINS]);
  });
});

describe('samples', () => {
  it('creates the two samples of each module once, with their computed fields', async () => {
    expect(await generateSamples('admin')).toBe(10);
    for (const module of MODULES) {
      const records = await readRecords(module.table);
      expect(records.map((r) => r.id).sort()).toEqual([`ex-${module.id}-1`, `ex-${module.id}-2`]);
      for (const record of records) {
        expect(record).toMatchObject({
          op_uuid: `op-${record.id}`,
          version_enregistrement: 1,
          est_exemple: true,
          est_formation: false,
        });
        expect(record.modifie_le).toBe(record.cree_le);
        expect(applyFormulas(module, record)).toEqual(record);
      }
    }
    expect(await generateSamples('admin')).toBe(0);
    expect(await journalLines()).toEqual([
      'admin GENERATION_EXEMPLES tous_modules nb=10',
      'admin GENERATION_EXEMPLES tous_modules nb=0',
    ]);
  });

  it('clears only samples, without markers, and can create them again', async () => {
    await generateSamples('admin');
    // A sample edited without saying otherwise stays a sample; the form
    // saves with est_exemple false, which makes it a real record.
    await writeRecord(SOINS, { id: 'ex-module1-1', patient_nom: 'Changé' }, 'admin');
    await writeRecord(SOINS, { id: 'ex-module1-2', est_exemple: false }, 'admin');
    await writeRecord(SOINS, { id: 'reel' }, 'admin');
    await deleteRecords(CAISSE, ['ex-module5-2'], 'admin');

    expect(await clearSamples('gestion')).toBe(8);
    expect((await readRecords(SOINS)).map((r) => r.id)).toEqual(['ex-module1-2', 'reel']);
    expect((await readTombstones()).map((t) => t.id)).toEqual(['ex-module5-2']);
    expect((await journalLines()).at(-1)).toBe('gestion EFFACEMENT_EXEMPLES tous_modules nb=8');

    expect(await generateSamples('admin')).toBe(9);
    expect(await stored(SOINS, 'ex-module1-1')).toMatchObject({ version_enregistrement: 1 });
    expect(await stored(SOINS, 'ex-module1-2')).toMatchObject({ version_enregistrement: 2 });
    expect((await readTombstones()).map((t) => t.id)).toEqual(['ex-module5-2']);
  });
});

describe('restoreStoreData', () => {
  const row = (id: string, extra = {}) => ({
    id,
    op_uuid: `op-${id}`,
    version_enregistrement: 7,
    cree_le: '2025-01-01T00:00:00.000Z',
    modifie_le: '2025-02-01T00:00:00.000Z',
    est_exemple: false,
    est_formation: false,
    ...extra,
  });

  async function seed(): Promise<void> {
    await writeRecord(SOINS, { id: 'avant-soin' }, 'admin');
    await writeRecord(CAISSE, { id: 'avant-caisse' }, 'admin');
    await writeRecord('gardes_paramedicales', { id: 'garde' }, 'admin');
  }

  it('replaces the listed tables as given and stores the profile', async () => {
    await seed();
    const structure = { nom: 'Centre de santé Kuvela', devise: 'FCFA' };
    const result = await restoreStoreData(
      {
        application: 'com.kuvela.centre_soins',
        structure,
        [SOINS]: [row('s1'), row('s2', { champ_inconnu: 'gardé' })],
        [CAISSE]: [],
        gardes_paramedicales: 'pas une liste',
      },
      'admin',
    );

    expect(result).toEqual({ tables: 2, lignes: 2, structure });
    expect(await readRecords(SOINS)).toEqual([row('s1'), row('s2', { champ_inconnu: 'gardé' })]);
    expect(await readRecords(CAISSE)).toEqual([]);
    expect((await readRecords('gardes_paramedicales')).map((r) => r.id)).toEqual(['garde']);
    const db = await getDatabase();
    expect(await db.get(SETTINGS_STORE, 'structure')).toEqual({ cle: 'structure', valeur: structure });
    expect((await journalLines()).at(-1)).toBe(
      'admin RESTAURATION_SAUVEGARDE base_locale tables=2;lignes=2',
    );
  });

  it('leaves everything as it was when a row cannot be stored', async () => {
    await seed();
    const before = await journalEntries();
    const payloads = [
      { [SOINS]: [row('s1')], [CAISSE]: [row('c1'), { montant: 5 }] },
      // Passes the identifier check but fails inside the transaction,
      // after the consultations table was already rewritten.
      { [SOINS]: [row('s1')], [CAISSE]: [row('c1', { calcul: () => 1 })] },
    ];
    for (const payload of payloads) {
      await expect(restoreStoreData({ ...payload, structure: { nom: 'X' } }, 'admin')).rejects.toThrow();
      expect((await readRecords(SOINS)).map((r) => r.id)).toEqual(['avant-soin']);
      expect((await readRecords(CAISSE)).map((r) => r.id)).toEqual(['avant-caisse']);
      const db = await getDatabase();
      expect(await db.get(SETTINGS_STORE, 'structure')).toBeUndefined();
      expect(await journalEntries()).toEqual(before);
    }
  });

  it('leaves a table holding exactly the restored rows when most of them are stored already', async () => {
    const db = await getDatabase();
    const dated = { ...row('daté'), modifie_le: new Date('2025-02-01T00:00:00.000Z') };
    for (const record of [row('pareil'), row('changé'), row('en trop'), dated, row('ordre', { a: 1, b: 2 }), row('pareil 2')]) {
      await db.put(SOINS, record);
    }
    const rows = [row('pareil'), row('changé', { nom: 'Awa' }), row('nouveau', { est_formation: true }), row('daté'), row('ordre', { b: 2, a: 1 }), row('pareil 2')];

    expect(await restoreStoreData({ [SOINS]: rows }, 'admin')).toEqual({ tables: 1, lignes: 6 });
    const byId = (list: object[]) => [...list].sort((x, y) => ((x as { id: string }).id < (y as { id: string }).id ? -1 : 1));
    const restored = await readRecords(SOINS);
    expect(byId(restored)).toEqual(byId(rows));
    // Members keep the order of the restored row, not the one stored before.
    expect(Object.keys(restored.find((rec) => rec.id === 'ordre')!).slice(-2)).toEqual(['b', 'a']);
    expect((await countModuleRecords())[SOINS]).toBe(5);
  });

  it('returns no profile when the payload holds none', async () => {
    expect(await restoreStoreData({ [SOINS]: [row('s1')], structure: null }, 'admin')).toEqual({
      tables: 1,
      lignes: 1,
    });
  });
});
