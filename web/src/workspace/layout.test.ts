import { describe, expect, it } from 'vitest';
import { MODULES, moduleById, type FieldSpec } from '../core';
import { phoneColumns, rowPercentages, sheetSpans, wideLayout, widthProfile } from './layout';

type Row = Array<[string, number]>;

const expectedRows: Record<string, Row[]> = {
  module1: [
    [['code_soin', 22], ['date_soin', 22], ['patient_nom', 45], ['age_patient', 11]],
    [['motif_acte', 25], ['soignant_nom', 25], ['montant_attendu', 25], ['montant_verse', 25]],
    [['reste_a_payer', 50], ['statut', 50]],
    [['observations', 100]],
  ],
  module2: [
    [['code_garde', 22], ['date_garde', 22], ['agent_nom', 34], ['qualification', 22]],
    [['tranche_horaire', 34], ['montant_verse', 33], ['statut', 33]],
    [['observations', 100]],
  ],
  module3: [
    [['code_med', 20], ['date_peremption', 20], ['designation_dci', 40], ['forme_dosage', 20]],
    [['quantite_stock', 25], ['seuil_alerte', 25], ['prix_unitaire', 50]],
    [['valeur_stock', 50], ['statut', 50]],
    [['observations', 100]],
  ],
  module4: [
    [['code_action', 22], ['date_action', 22], ['programme_sante', 34], ['zone_quartier', 22]],
    [['animateur_relais', 40], ['personnes_touchees', 20], ['statut', 40]],
    [['observations', 100]],
  ],
  module5: [
    [['numero_piece', 20], ['date_operation', 20], ['type_mouvement', 30], ['poste_caisse', 30]],
    [['libelle_tiers', 40], ['montant_mvt', 20], ['mode_paiement', 20], ['statut', 20]],
    [['observations', 100]],
  ],
};

const expectedHalfOnPhones: Record<string, string[]> = {
  module1: ['code_soin', 'date_soin', 'age_patient', 'motif_acte', 'soignant_nom', 'montant_attendu', 'reste_a_payer', 'statut'],
  module2: ['code_garde', 'date_garde', 'qualification', 'tranche_horaire'],
  module3: ['code_med', 'date_peremption', 'forme_dosage', 'quantite_stock', 'valeur_stock', 'statut'],
  module4: ['code_action', 'date_action', 'personnes_touchees', 'statut'],
  module5: ['numero_piece', 'date_operation', 'mode_paiement', 'statut'],
};

describe('form layout of the catalogue', () => {
  it.each(MODULES.map((m) => m.id))('%s: wide rows and percentages', (id) => {
    const slots = wideLayout(moduleById(id)!.champs);
    const rows: Row[] = [];
    for (const slot of slots) (rows[slot.ligneIndex] ??= []).push([slot.cle, slot.pourcentage]);
    expect(rows).toEqual(expectedRows[id]);
  });

  it.each(MODULES.flatMap((m) => [[m.id, 'FCFA'], [m.id, 'CDF']]))(
    '%s with %s: half and full columns on phones',
    (id, currency) => {
      const module = moduleById(id)!;
      const columns = phoneColumns(module.champs, currency);
      const half = module.champs.filter((f) => columns[f.cle] === 'half').map((f) => f.cle);
      const full = module.champs.filter((f) => columns[f.cle] === 'full').map((f) => f.cle);
      expect(half).toEqual(expectedHalfOnPhones[id]);
      expect(full).toEqual(module.champs.map((f) => f.cle).filter((k) => !half.includes(k)));
    },
  );
});

describe('width profiles', () => {
  const field = (cle: string, type: FieldSpec['type'], extra: Partial<FieldSpec> = {}): FieldSpec => ({
    cle,
    libelle: extra.libelle ?? cle,
    type,
    ...extra,
  });
  it.each<[FieldSpec, string]>([
    [field('notes_longues', 'texte'), 'pleine_largeur'],
    [field('remarque', 'texte'), 'pleine_largeur'],
    [field('nb_enfants', 'texte'), 'compact'],
    [field('x', 'texte', { libelle: 'Age du client' }), 'compact'],
    [field('x', 'texte', { libelle: 'Âge du client' }), 'genereux'],
    [field('compteur_km', 'entier'), 'genereux'],
    [field('annee', 'entier'), 'genereux'],
    [field('numero', 'texte'), 'modere'],
    [field('numerotation', 'texte'), 'modere'],
    [field('ville_x', 'select', { options: ['A'] }), 'modere'],
    [field('service', 'select', { options: ['A'] }), 'genereux'],
    [field('nom_client', 'texte'), 'etendu'],
    [field('x', 'texte', { libelle: 'Nom complet' }), 'etendu'],
    [field('x', 'texte', { libelle: 'Adresse' }), 'genereux'],
    [field('x', 'texte', { libelle: 'Téléphone' }), 'modere'],
    [field('x', 'texte', { libelle: 'Localité' }), 'genereux'],
    [field('x', 'texte', { libelle: 'Localite' }), 'modere'],
    [field('x', 'texte', { court: true }), 'modere'],
  ])('%o is %s', (spec, profile) => {
    expect(widthProfile(spec)).toBe(profile);
  });
});

describe('row percentages', () => {
  it.each([
    [[20, 20, 40, 10], [22, 22, 45, 11]],
    [[20, 20, 20], [34, 33, 33]],
    [[10, 10, 20], [25, 25, 50]],
    [[30], [100]],
    [[40, 30, 30], [40, 30, 30]],
    [[10, 40, 40, 20], [10, 36, 36, 18]],
  ])('%o gives %o', (weights, percents) => {
    expect(rowPercentages(weights)).toEqual(percents);
  });
});

describe('record sheet grid', () => {
  const item = (text: string, type = 'texte') => ({ type, text });
  it('pairs short items and widens long, note and lone ones', () => {
    expect(
      sheetSpans([
        item('CON-1'),
        item('01/02/2026'),
        item('a name that runs past twenty-six'),
        item('34'),
        item('short', 'textarea'),
        item('Traité'),
        item('1 500 FCFA'),
        item('Last one'),
      ]),
    ).toEqual(['half', 'half', 'full', 'full', 'full', 'half', 'half', 'full']);
  });
});
