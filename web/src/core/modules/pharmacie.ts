import type { ModuleSchema, RecordValues } from '../catalogueTypes';
import {
  a4Document,
  countAll,
  computedField,
  countWithStatus,
  notesField,
  num,
  referenceField,
  requiredField,
  sumNotCancelled,
} from './fieldKit';

/**
 * Statuses that mark an item as short whatever its counted quantity: a user
 * who marks an item low or out of stock expects to see it in the alert count.
 * "Stock bas" is kept for records written before the option was renamed.
 */
const LOW_STOCK_STATUSES: readonly unknown[] = ['Stock bas', 'Seuil bas', 'Rupture'];

export function isLowStock(record: RecordValues): boolean {
  return (
    num(record, 'quantite_stock') <= num(record, 'seuil_alerte') ||
    LOW_STOCK_STATUSES.includes(record.statut)
  );
}

export const pharmacieModule: ModuleSchema = {
  id: 'module3',
  nom: 'Pharmacie de base & Médicaments',
  nomCourt: 'Pharmacie',
  icone: 'inventaire',
  table: 'pharmacie_communautaire',
  objetCentral: 'Médicament essentiel',
  champs: [
    referenceField('code_med', 'Code DCI', 'PHA'),
    // An expiry date is read from the box, never assumed: today would record the item as expiring now.
    { cle: 'date_peremption', libelle: 'Péremption', type: 'date', obligatoire: true, court: true, auto: () => '' },
    requiredField('designation_dci', 'Médicament essentiel', 'texte', { court: false }),
    requiredField('forme_dosage', 'Forme', 'select', {
      options: [
        'Comprimé boîte',
        'Sirop flacon',
        'Injectable ampoule',
        'Test rapide TDR',
        'Consommable pansement',
      ],
    }),
    requiredField('quantite_stock', 'Stock dispo', 'entier'),
    requiredField('seuil_alerte', 'Seuil alerte', 'entier'),
    requiredField('prix_unitaire', 'Tarif cession', 'montant', { totalisation: 'aucun' }),
    computedField('valeur_stock', 'Valeur stock', (r) =>
      Math.max(0, num(r, 'quantite_stock') * num(r, 'prix_unitaire')),
    ),
    requiredField('statut', 'Statut', 'statut', {
      options: ['Disponible', 'Seuil bas', 'Rupture', 'Lot à écarter'],
    }),
    notesField('Numéro de lot & rangement'),
  ],
  colonnes: [
    'code_med',
    'designation_dci',
    'forme_dosage',
    'quantite_stock',
    'valeur_stock',
    'statut',
  ],
  triDefaut: { colonne: 'designation_dci', sens: 'asc' },
  indicateurs: [
    {
      libelle: 'Valeur totale du stock',
      estMontant: true,
      formule: sumNotCancelled('valeur_stock'),
    },
    {
      libelle: 'Articles en alerte stock',
      estMontant: false,
      formule: (records) => records.filter(isLowStock).length,
    },
    {
      libelle: 'Pharmacie (Disponible)',
      estMontant: false,
      formule: countWithStatus('Disponible'),
    },
    { libelle: 'Total pharmacie', estMontant: false, formule: countAll },
  ],
  documents: [
    a4Document('inventaire-pharmacie-csc-a4', 'Inventaire de la pharmacie communautaire A4'),
  ],
  parametres: [],
  exemples: [
    {
      code_med: 'MED-CTA-01',
      date_peremption: '30/09/2027',
      designation_dci: 'Artéméther-Luméfantrine 20/120 mg',
      forme_dosage: 'Comprimé boîte',
      quantite_stock: 48,
      seuil_alerte: 15,
      prix_unitaire: 1500,
      statut: 'Disponible',
      observations: 'Armoire antipaludiques · Lot B2609.',
    },
    {
      code_med: 'MED-PAR-02',
      date_peremption: '31/12/2027',
      designation_dci: 'Paracétamol sirop pédiatrique',
      forme_dosage: 'Sirop flacon',
      quantite_stock: 12,
      seuil_alerte: 15,
      prix_unitaire: 1000,
      statut: 'Seuil bas',
      observations: "Prévoir réapprovisionnement centrale d'achat.",
    },
  ],
};
