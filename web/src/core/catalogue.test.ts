import { describe, expect, it } from 'vitest';
import {
  MODULES,
  MODULE_TABLES,
  applyFormulas,
  evaluateIndicator,
  fieldByKey,
  generateReference,
  isModuleTable,
  moduleById,
  moduleByIdOrFirst,
  moduleByTable,
  statusField,
  type ModuleSchema,
  type RecordValues,
} from './catalogue';
import { parseDateFr } from './formatsDates';

function indicator(module: ModuleSchema, libelle: string) {
  const found = module.indicateurs.find((i) => i.libelle === libelle);
  if (!found) throw new Error(`no indicator ${libelle}`);
  return found;
}

function value(moduleId: string, libelle: string, records: RecordValues[]): number {
  return evaluateIndicator(indicator(moduleById(moduleId)!, libelle), records);
}

describe('catalogue', () => {
  it('lists the five modules in menu order with their tables', () => {
    expect(MODULES.map((m) => m.id)).toEqual(['module1', 'module2', 'module3', 'module4', 'module5']);
    expect(MODULE_TABLES).toEqual([
      'consultations_soins',
      'gardes_paramedicales',
      'pharmacie_communautaire',
      'campagnes_prevention',
      'caisse_centre_soins',
    ]);
    expect(isModuleTable('caisse_centre_soins')).toBe(true);
    expect(isModuleTable('comptes')).toBe(false);
    expect(isModuleTable('journal')).toBe(false);
  });

  it('finds modules by id and by table', () => {
    expect(moduleById('module3')?.nom).toBe('Pharmacie de base & Médicaments');
    expect(moduleById('module9')).toBeUndefined();
    expect(moduleByIdOrFirst('module9').id).toBe('module1');
    expect(moduleByTable('campagnes_prevention')?.id).toBe('module4');
    expect(moduleByTable('parametres')).toBeUndefined();
  });

  it.each(MODULES.map((m) => [m.id, m] as const))('%s is consistent', (_id, module) => {
    const keys = module.champs.map((f) => f.cle);
    expect(new Set(keys).size).toBe(keys.length);
    expect(module.champs.filter((f) => f.type === 'statut')).toHaveLength(1);
    expect(statusField(module)?.cle).toBe('statut');
    for (const col of module.colonnes) expect(keys).toContain(col);
    expect(keys).toContain(module.triDefaut.colonne);
    expect(module.champs[0]!.auto).toBeTypeOf('function');
    expect(module.champs[1]!.type).toBe('date');
    expect(module.documents).toHaveLength(1);
    expect(module.documents[0]).toMatchObject({ format: 'A4', signable: true });
    expect(module.exemples).toHaveLength(2);
    for (const sample of module.exemples) {
      for (const field of module.champs) {
        const v = sample[field.cle];
        if (field.type === 'calcule') expect(v).toBeUndefined();
        else expect(v, field.cle).not.toBeUndefined();
        if (field.options) expect(field.options).toContain(v);
        if (field.type === 'date') expect(parseDateFr(String(v)).valide).toBe(true);
      }
    }
  });

  it('sorts only the pharmacy ascending by default', () => {
    expect(MODULES.map((m) => m.triDefaut.sens)).toEqual(['desc', 'desc', 'asc', 'desc', 'desc']);
  });

  it('gives new references from the local year and the last four digits of the clock in milliseconds', () => {
    const at = new Date('2026-11-29T08:17:43.256Z');
    expect(generateReference('CON', at)).toBe('CON-2026-3256');
    // Ten seconds apart end in the same four digits: the reference repeats.
    expect(generateReference('CON', new Date(at.getTime() + 10_000))).toBe('CON-2026-3256');
    // 23:41 UTC on New Year's Eve is already the new year in the centre's zone (UTC+1).
    expect(generateReference('CAI', new Date('2026-12-31T23:41:05.937Z'))).toBe('CAI-2027-5937');
    expect(moduleById('module5')!.champs[0]!.auto!()).toMatch(/^CAI-\d{4}-\d{4}$/);
    expect(moduleById('module2')!.champs[1]!.auto!()).toMatch(/^\d{2}\/\d{2}\/\d{4}$/);
  });

  it('looks fields up by key', () => {
    const soins = moduleById('module1')!;
    expect(fieldByKey(soins, 'reste_a_payer')?.libelle).toBe('Reste dû');
    expect(fieldByKey(soins, 'absent')).toBeUndefined();
  });
});

describe('formulas', () => {
  const soins = moduleById('module1')!;
  const pharmacie = moduleById('module3')!;

  it.each([
    [{ montant_attendu: 3500, montant_verse: 1000 }, 2500],
    [{ montant_attendu: 3500, montant_verse: 5000 }, 0],
    [{ montant_attendu: '3 500', montant_verse: '' }, 3500],
    [{}, 0],
  ])('reste_a_payer of %o is %d', (record, expected) => {
    expect(applyFormulas(soins, record).reste_a_payer).toBe(expected);
  });

  it.each([
    [{ quantite_stock: 48, prix_unitaire: 1500 }, 72000],
    [{ quantite_stock: 48 }, 0],
    [{ prix_unitaire: 1500, quantite_stock: '' }, 0],
    [{ quantite_stock: -3, prix_unitaire: 100 }, 0],
  ])('valeur_stock of %o is %d', (record, expected) => {
    expect(applyFormulas(pharmacie, record).valeur_stock).toBe(expected);
  });

  it('replaces a stale computed value and leaves the input untouched', () => {
    const record = { montant_attendu: 1000, montant_verse: 400, reste_a_payer: 99, autre: 'x' };
    expect(applyFormulas(soins, record)).toEqual({ ...record, reste_a_payer: 600 });
    expect(record.reste_a_payer).toBe(99);
  });
});

describe('indicators', () => {
  it('leaves cancelled records out of every amount but not out of the totals', () => {
    const soins = [
      { montant_verse: 3500, reste_a_payer: 500, statut: 'Traité' },
      { montant_verse: 2000, reste_a_payer: 1000, statut: 'Annulée' },
      { montant_verse: '', statut: 'Observation jour' },
    ];
    expect(value('module1', 'Total encaissé', soins)).toBe(3500);
    expect(value('module1', 'Reste à recouvrer', soins)).toBe(500);
    expect(value('module1', 'Soins (Traité)', soins)).toBe(1);
    expect(value('module1', 'Total soins', soins)).toBe(3);

    const gardes = [
      { montant_verse: 5000, statut: 'Assurée' },
      { montant_verse: 6000, statut: 'Annulée' },
    ];
    expect(value('module2', 'Total encaissé', gardes)).toBe(5000);
    expect(value('module2', 'Équipe (Assurée)', gardes)).toBe(1);
    expect(value('module2', 'Total équipe', gardes)).toBe(2);

    const stock = [
      { valeur_stock: 72000, statut: 'Disponible', quantite_stock: 48, seuil_alerte: 15 },
      { valeur_stock: 9000, statut: 'Annulée', quantite_stock: 48, seuil_alerte: 15 },
    ];
    expect(value('module3', 'Valeur totale du stock', stock)).toBe(72000);
    expect(value('module3', 'Total pharmacie', stock)).toBe(2);

    const actions = [{ statut: 'Réalisée' }, { statut: 'Annulée' }, { statut: 'Programmée' }];
    expect(value('module4', 'Prévention (Réalisée)', actions)).toBe(1);
    expect(value('module4', 'Total prévention', actions)).toBe(3);
  });

  it.each([
    ['quantity above threshold', { quantite_stock: 48, seuil_alerte: 15, statut: 'Disponible' }, 0],
    ['quantity at threshold', { quantite_stock: 15, seuil_alerte: 15, statut: 'Disponible' }, 1],
    ['quantity below threshold', { quantite_stock: 3, seuil_alerte: 15, statut: 'Disponible' }, 1],
    ['marked low, quantity above', { quantite_stock: 40, seuil_alerte: 15, statut: 'Seuil bas' }, 1],
    ['legacy low mark', { quantite_stock: 40, seuil_alerte: 15, statut: 'Stock bas' }, 1],
    ['out of stock mark', { quantite_stock: 40, seuil_alerte: 15, statut: 'Rupture' }, 1],
    ['lot set aside', { quantite_stock: 40, seuil_alerte: 15, statut: 'Lot à écarter' }, 0],
    ['quantities typed as text', { quantite_stock: '1 200', seuil_alerte: '150', statut: '' }, 0],
  ])('stock alert: %s', (_case, record, expected) => {
    expect(value('module3', 'Articles en alerte stock', [record])).toBe(expected);
  });

  it('adds entries, subtracts exits (an empty direction is an exit) and skips cancellations', () => {
    const caisse = [
      { type_mouvement: 'Entrée (Tickets & Pharmacie)', montant_mvt: 38500, statut: 'Validée' },
      { type_mouvement: 'Sortie (Médicaments & Charges)', montant_mvt: 22000, statut: 'Justifiée' },
      { type_mouvement: '', montant_mvt: 1000, statut: 'En attente' },
      { type_mouvement: 'ENTRÉE', montant_mvt: 500, statut: 'Validée' },
      { type_mouvement: 'Entrée (Tickets & Pharmacie)', montant_mvt: 9999, statut: 'Annulée' },
      { type_mouvement: 'Sortie (Médicaments & Charges)', montant_mvt: 7777, statut: 'Annulée' },
    ];
    expect(value('module5', 'Total entrées', caisse)).toBe(39000);
    expect(value('module5', 'Total sorties', caisse)).toBe(23000);
    expect(value('module5', 'Solde net', caisse)).toBe(16000);
    expect(value('module5', 'Caisse (Validée)', caisse)).toBe(2);
  });

  it('evaluates the samples to their expected figures', () => {
    const results = MODULES.map((m) => {
      const records = m.exemples.map((s) => applyFormulas(m, s));
      return m.indicateurs.map((i) => evaluateIndicator(i, records));
    });
    expect(results).toEqual([
      [6000, 0, 1, 2],
      [11000, 1, 2],
      [84000, 1, 1, 2],
      [1, 2],
      [38500, 22000, 16500, 1],
    ]);
  });
});
