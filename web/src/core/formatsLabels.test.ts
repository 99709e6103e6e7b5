import { describe, expect, it } from 'vitest';
import { MODULES } from './catalogue';
import {
  recordReference,
  shortColumnLabel,
  shortStatusLabel,
  statusColour,
  trimTrailingConnectors,
} from './formatsLabels';

describe('catalogue statuses', () => {
  const expected: Record<string, [string, string]> = {
    'Traité': ['', 'Traité'],
    'Observation jour': ['', 'Observation'],
    'Pansement suivi': ['orange', 'En cours'],
    'Référé hôpital': ['', 'Référé'],
    'Assurée': ['', 'Assurée'],
    'Planifiée': ['orange', 'Planifiée'],
    'Remplacée': ['', 'Remplacée'],
    'Congé': ['', 'Congé'],
    'Disponible': ['', 'Disponible'],
    'Seuil bas': ['orange', 'Seuil bas'],
    'Rupture': ['', 'Rupture'],
    'Lot à écarter': ['', 'Lot à écarter'],
    'Réalisée': ['', 'Réalisée'],
    'Programmée': ['', 'Programmée'],
    'Rapport transmis': ['', 'Rapport'],
    'À reconduire': ['', 'À reconduire'],
    'Validée': ['vert', 'Validé'],
    'Justifiée': ['', 'Justifiée'],
    'En attente': ['orange', 'En attente'],
    'Annulée': ['rouge', 'Annulé'],
  };

  it('covers every status option of the catalogue', () => {
    const options = MODULES.flatMap((m) => m.champs.find((f) => f.type === 'statut')!.options!);
    expect(options.sort()).toEqual(Object.keys(expected).sort());
  });

  it.each(Object.entries(expected))('%s', (status, [colour, short]) => {
    expect([statusColour(status), shortStatusLabel(status)]).toEqual([colour, short]);
  });
});

describe('statusColour', () => {
  it.each([
    ['PAYÉ', 'vert'],
    ['Versement partiel', 'orange'],
    ['Paiement partiel', 'orange'],
    ['Versé', 'vert'],
    ['Réparation garage', 'orange'],
    ['Impayé', 'rouge'],
    ['Non payé', 'rouge'],
    ['NON-PAYÉE', 'rouge'],
    ['Invalide', 'rouge'],
    ['Non validé', 'rouge'],
    ['Rejeté', 'rouge'],
    ['Clôturé', 'gris'],
    ['Archivé', 'gris'],
    ['', ''],
  ])('%j is %j', (status, colour) => {
    expect(statusColour(status)).toBe(colour);
  });
});

describe('shortStatusLabel', () => {
  it.each([
    ['  ', '—'],
    ['Non conforme', 'Conforme'],
    ['En regle', 'Conforme'],
    ['Paiement partiel', 'Partiel'],
    ['Véhicule immobilisé', 'Réparation'],
    ['Sinistre déclaré', 'Déclaré'],
    ['Declaré', 'Déclaré'],
    ['Contribution versée', 'Versée'],
    ['Montant encaissé', 'Versé'],
    ['Dossier résolu', 'Clos'],
    ['En exploitation', 'Actif'],
    ['À prévoir', 'En attente'],
    ['Traitement en cours', 'En cours'],
    ['Loyer échu', 'Retard'],
    ['Contrat résilié', 'Annulé'],
    ['Facture réglée', 'Payé'],
    ['Approuvé', 'Validé'],
    ['Transfert-interne-longue-durée', 'Transfert'],
    ['Transmission vers la direction', 'Transmission'],
    ['Impayé', 'Retard'],
    ['Lot/commande', 'Lot/commande'],
    ['Ok pour le bureau central', 'Ok pour le bureau central'],
  ])('%j gives %j', (status, short) => {
    expect(shortStatusLabel(status)).toBe(short);
  });
});

describe('shortColumnLabel', () => {
  it('shortens the list columns of the catalogue', () => {
    const headings = MODULES.map((m) =>
      m.colonnes.map((cle) => shortColumnLabel(m.champs.find((f) => f.cle === cle)!)),
    );
    expect(headings).toEqual([
      ['Réf.', 'Date', 'Nom', 'Acte / Soin', 'Montant', 'Statut'],
      ['Réf.', 'Date', 'Nom', 'Fonction', 'Créneau', 'Statut'],
      ['Code DCI', 'Médicament', 'Forme', 'Stock dispo', 'Prix', 'Statut'],
      ['Réf.', 'Date', 'Programme', 'Secteur', 'Bénéficiaires', 'Statut'],
      ['Réf.', 'Date', 'Sens', 'Poste', 'Montant', 'Statut'],
    ]);
  });

  it.each([
    [{ cle: 'etat', libelle: 'État du dossier', type: 'statut' as const }, 'Statut'],
    [{ cle: 'x', libelle: 'Statut final', type: 'texte' as const }, 'Statut'],
    [{ cle: 'x', libelle: 'Immatriculation (plaque)', type: 'texte' as const }, 'Véhicule'],
    [{ cle: 'x', libelle: 'Référence client', type: 'texte' as const }, 'Réf.'],
    [{ cle: 'x', libelle: 'Categorie de dépense', type: 'select' as const }, 'Cat.'],
    [{ cle: 'x', libelle: 'Conducteur principal', type: 'texte' as const }, 'Conducteur'],
    [{ cle: 'x', libelle: 'Montant réellement versé', type: 'montant' as const }, 'Versé'],
    [{ cle: 'x', libelle: 'Montant attendu (FCFA)', type: 'montant' as const }, 'Attendu'],
    [{ cle: 'x', libelle: 'Reste à verser', type: 'calcule' as const }, 'Arriéré'],
    [{ cle: 'x', libelle: 'Total des arriérés', type: 'calcule' as const }, 'Arriéré'],
    [{ cle: 'x', libelle: 'Solde du compte', type: 'calcule' as const }, 'Solde'],
    [{ cle: 'x', libelle: 'Coût réparation', type: 'montant' as const }, 'Coût'],
    [{ cle: 'x', libelle: 'Total général', type: 'calcule' as const }, 'Montant'],
    [{ cle: 'x', libelle: 'Valeur stock', type: 'calcule' as const }, 'Prix'],
    [{ cle: 'x', libelle: 'Âge (ans)', type: 'entier' as const }, 'Âge'],
    // Only the parentheses go: the two spaces left around them make the label too long.
    [{ cle: 'x', libelle: 'Poids (kg) du lot', type: 'entier' as const }, 'Poids'],
    [{ cle: 'x', libelle: 'Au bon endroit du site', type: 'texte' as const }, 'Au bon endroit du site'],
    ['poste_caisse_principal', 'poste_caisse_principal'],
  ])('%j gives %j', (field, short) => {
    expect(shortColumnLabel(field)).toBe(short);
  });
});

describe('recordReference', () => {
  it('names each catalogue sample by its first field', () => {
    const refs = MODULES.map((m) => recordReference({ id: 'x', ...m.exemples[0] }));
    expect(refs).toEqual(['CSC-SOI-01', 'GRD-CSC-01', 'MED-CTA-01', 'PRV-CSC-01', 'CAI-CSC-01']);
  });

  it.each([
    [{ id: 'u1', code_x: 'C-1', designation: '  Paracétamol ' }, 'Paracétamol'],
    [{ id: 'u1', libelle: '   ', numero: 'N-7' }, 'N-7'],
    [{ id: 'u1', nom: 'Kaba', reference_interne: ' ', code_lot: 'L-9' }, 'L-9'],
    [{ id: 'u1', code_soin: '', patient_nom: 'M. Kaba' }, 'u1'],
    [{ id: 'u1', numero_piece: 0 }, '0'],
  ])('%j gives %j', (record, expected) => {
    expect(recordReference(record)).toBe(expected);
  });
});

describe('trimTrailingConnectors', () => {
  it.each([
    ['Acte / Soin /', 'Acte / Soin'],
    ['Pansement & ', 'Pansement'],
    ['Montant - ', 'Montant'],
    ['Numéro de lot ...', 'Numéro de lot'],
    ['Consignes …', 'Consignes'],
    ['Consignes, : ;', 'Consignes'],
    ['Nom de', 'Nom'],
    ['Date de l’', 'Date de'],
    ["Nom d' ", 'Nom'],
    ['Prime POUR  ', 'Prime'],
    ['Garde et', 'Garde'],
    ['Relève de la', 'Relève de'],
    ['Payé à', 'Payé à'],
    ['Pesée  des   enfants', 'Pesée des enfants'],
    ['Secteur / de', 'Secteur /'],
    ['de', 'de'],
    ['Bordeaux', 'Bordeaux'],
    ['', ''],
  ])('%j gives %j', (text, expected) => {
    expect(trimTrailingConnectors(text)).toBe(expected);
  });
});
