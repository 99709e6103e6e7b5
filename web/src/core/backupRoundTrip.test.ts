import 'fake-indexeddb/auto';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import fc from 'fast-check';
import { beforeEach, describe, expect, it } from 'vitest';
import { backupPayloadBytes, envelopePieces, sealBackup } from './backup';
import { openBackupFile } from './backupWork';
import { MODULE_TABLES } from './catalogue';
import { getDatabase, SETTINGS_STORE } from './db';
import { restoreStoreData } from './store';
import { resetDatabase } from './testSupport';

const PASS = 'phrase-très-secrète';
const FAST = 1000;

beforeEach(resetDatabase);

type Row = { id: string; [field: string]: unknown };
type Tables = { [table: string]: Row[] };

/** Every record of the five module tables, by table, in key order. */
async function storedTables(): Promise<Tables> {
  const db = await getDatabase();
  const lists = await Promise.all(MODULE_TABLES.map((table) => db.getAll(table)));
  return Object.fromEntries(MODULE_TABLES.map((table, i) => [table, lists[i] as Row[]]));
}

async function putTables(tables: Tables): Promise<void> {
  const db = await getDatabase();
  const tx = db.transaction([...MODULE_TABLES], 'readwrite');
  await Promise.all(Object.entries(tables).flatMap(([table, rows]) => rows.map((row) => tx.objectStore(table).put(row))));
  await tx.done;
}

const byId = (rows: readonly Row[]) => [...rows].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));

// Values a record field holds once stored as JSON: text in any script, whole and decimal numbers, flags, empty.
const fieldValue = fc.oneof(
  fc.string({ unit: 'grapheme', maxLength: 12 }),
  fc.integer(),
  fc.double({ noNaN: true, noDefaultInfinity: true }).filter((n) => !Object.is(n, -0)),
  fc.boolean(),
  fc.constant(null),
);
const record = fc.record({
  id: fc.uuid(),
  version_enregistrement: fc.integer({ min: 1, max: 9 }),
  est_formation: fc.boolean(),
  patient_nom: fieldValue,
  montant: fieldValue,
});
const tables = fc.record(
  Object.fromEntries(MODULE_TABLES.map((table) => [table, fc.uniqueArray(record, { selector: (r) => r.id, maxLength: 6 })])),
) as fc.Arbitrary<Tables>;

describe('a backup written then restored', () => {
  it('gives back exactly the records it held, whatever the device held meanwhile', async () => {
    await fc.assert(
      fc.asyncProperty(tables, tables, fc.string({ unit: 'grapheme', maxLength: 20 }), async (saved, meanwhile, organisation) => {
        await resetDatabase();
        await putTables(saved);
        const sealed = await sealBackup(backupPayloadBytes({ nomOrganisme: organisation }), PASS, FAST);
        const file = new Blob([...envelopePieces(sealed)]);
        await putTables(meanwhile);
        const result = await restoreStoreData(await openBackupFile(file, PASS), 'proprietaire');
        const stored = await storedTables();
        for (const table of MODULE_TABLES) expect(stored[table]).toEqual(byId(saved[table]!));
        expect(result.lignes).toBe(Object.values(saved).flat().length);
        expect(await (await getDatabase()).get(SETTINGS_STORE, 'structure')).toEqual({ cle: 'structure', valeur: { nomOrganisme: organisation } });
      }),
      { numRuns: 25, seed: 1512 },
    );
  }, 120_000);

  it('restores a file this format wrote before, record for record', async () => {
    const text = readFileSync(path.join(import.meta.dirname, 'fixtures/sauvegarde-v1.kuvela.json'), 'utf8');
    const result = await restoreStoreData(await openBackupFile(new Blob([text]), 'phrase-du-fixture'), 'proprietaire');
    expect(result).toMatchObject({ tables: 5, lignes: 3, structure: { nomOrganisme: 'CSI Moungali', devise: 'FCFA' } });
    const stored = await storedTables();
    expect(stored.consultations_soins!.map((r) => [r.id, r.patient_nom, r.version_enregistrement, r.est_formation])).toEqual([
      ['7f1c2b3a-0001-4c5d-9e8f-000000000001', 'Aïcha N’Goma', 2, false],
      ['7f1c2b3a-0002-4c5d-9e8f-000000000002', 'Exercice', 1, true],
    ]);
    expect(stored.consultations_soins![0]).toMatchObject({ motif_acte: 'Pansement « simple »', montant_attendu: 3500, modifie_le: '2026-12-02T10:15:00.000Z' });
    expect(stored.pharmacie_communautaire).toEqual([
      {
        id: '7f1c2b3a-0003-4c5d-9e8f-000000000003',
        op_uuid: 'b1c2d3e4-0003-4f00-8000-000000000003',
        version_enregistrement: 3,
        cree_le: '2026-11-20T12:00:00.000Z',
        modifie_le: '2026-12-10T16:45:00.000Z',
        est_exemple: true,
        est_formation: false,
        designation_dci: 'Amoxicilline 500 mg',
        quantite_stock: 120,
      },
    ]);
    expect([stored.gardes_paramedicales, stored.campagnes_prevention, stored.caisse_centre_soins]).toEqual([[], [], []]);
  });
});
