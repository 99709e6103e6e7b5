import type { ModuleSchema, RecordValues } from '../catalogueTypes';
import {
  a4Document,
  countWithStatus,
  isCancelled,
  notesField,
  num,
  referenceField,
  requiredField,
  todayField,
} from './fieldKit';

/** Every movement that is not plainly an entry (an empty one included) is an exit. */
export function isEntryMovement(record: RecordValues): boolean {
  return String(record.type_mouvement ?? '').toLowerCase().includes('entr');
}

/** +1 for an entry, −1 for an exit; a cancelled movement counts for nothing. */
function movementDirection(record: RecordValues): 1 | -1 | 0 {
  if (isCancelled(record)) return 0;
  return isEntryMovement(record) ? 1 : -1;
}

function sumMovements(sign: (record: RecordValues) => number) {
  return (records: readonly RecordValues[]): number =>
    records.reduce(
      (total, r) => (isCancelled(r) ? total : total + sign(r) * num(r, 'montant_mvt')),
      0,
    );
}

export const caisseModule: ModuleSchema = {
  id: 'module5',
  nom: 'Recouvrement communautaire & Caisse',
  nomCourt: 'Caisse',
  icone: 'banque',
  table: 'caisse_centre_soins',
  objetCentral: 'Mouvement caisse',
  champs: [
    referenceField('numero_piece', 'N° reçu', 'CAI'),
    todayField('date_operation', 'Date opération'),
    requiredField('type_mouvement', 'Sens', 'select', {
      options: ['Entrée (Tickets & Pharmacie)', 'Sortie (Médicaments & Charges)'],
    }),
    requiredField('poste_caisse', 'Poste', 'select', {
      options: [
        'Tickets consultations',
        'Cession médicaments',
        'Subvention comité',
        'Réapprovisionnement pharmacie',
        'Primes équipe & Eau',
      ],
    }),
    requiredField('libelle_tiers', 'Patient / Fournisseur', 'texte', { court: false }),
    requiredField('montant_mvt', 'Montant opération', 'montant', { totalisation: movementDirection }),
    requiredField('mode_paiement', 'Mode', 'select', {
      options: ['Espèces', 'Mobile Money', 'Comité santé'],
    }),
    requiredField('statut', 'Statut', 'statut', {
      options: ['Validée', 'Justifiée', 'En attente', 'Annulée'],
    }),
    notesField('Détails comptables'),
  ],
  colonnes: [
    'numero_piece',
    'date_operation',
    'type_mouvement',
    'poste_caisse',
    'montant_mvt',
    'statut',
  ],
  triDefaut: { colonne: 'date_operation', sens: 'desc' },
  indicateurs: [
    {
      libelle: 'Total entrées',
      estMontant: true,
      formule: sumMovements((r) => (isEntryMovement(r) ? 1 : 0)),
    },
    {
      libelle: 'Total sorties',
      estMontant: true,
      formule: sumMovements((r) => (isEntryMovement(r) ? 0 : 1)),
    },
    {
      libelle: 'Solde net',
      estMontant: true,
      formule: sumMovements((r) => (isEntryMovement(r) ? 1 : -1)),
    },
    { libelle: 'Caisse (Validée)', estMontant: false, formule: countWithStatus('Validée') },
  ],
  documents: [a4Document('journal-caisse-csc-a4', 'État financier du comité de santé A4')],
  parametres: [],
  exemples: [
    {
      numero_piece: 'CAI-CSC-01',
      date_operation: '29/11/2026',
      type_mouvement: 'Entrée (Tickets & Pharmacie)',
      poste_caisse: 'Tickets consultations',
      libelle_tiers: 'Recette journalière guichet',
      montant_mvt: 38500,
      mode_paiement: 'Espèces',
      statut: 'Validée',
      observations: 'Clôture contradictoire infirmier chef et trésorier laïc.',
    },
    {
      numero_piece: 'CAI-CSC-02',
      date_operation: '30/11/2026',
      type_mouvement: 'Sortie (Médicaments & Charges)',
      poste_caisse: 'Réapprovisionnement pharmacie',
      libelle_tiers: 'Centrale Médicaments Essentiels',
      montant_mvt: 22000,
      mode_paiement: 'Espèces',
      statut: 'Justifiée',
      observations: 'Bordereau de livraison n° 418 archivé.',
    },
  ],
};
