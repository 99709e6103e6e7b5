import type { ModuleSchema } from '../catalogueTypes';
import {
  a4Document,
  countAll,
  countWithStatus,
  notesField,
  referenceField,
  requiredField,
  sumNotCancelled,
  todayField,
} from './fieldKit';

export const gardesModule: ModuleSchema = {
  id: 'module2',
  nom: 'Équipe paramédicale & Gardes',
  nomCourt: 'Équipe',
  icone: 'equipe',
  table: 'gardes_paramedicales',
  objetCentral: 'Permanence soignant',
  champs: [
    referenceField('code_garde', 'Réf. garde', 'GAR'),
    todayField('date_garde', 'Date service'),
    requiredField('agent_nom', "Nom de l'agent", 'texte', { court: false }),
    requiredField('qualification', 'Fonction', 'select', {
      options: [
        'Infirmier diplômé',
        'Aide-soignant',
        'Agent pharmacie',
        'Relais communautaire',
        'Hygiéniste',
      ],
    }),
    requiredField('tranche_horaire', 'Créneau', 'select', {
      options: [
        'Matin (07h-14h)',
        'Après-midi (14h-20h)',
        'Garde nuit (20h-07h)',
        'Permanence dimanche',
      ],
    }),
    requiredField('montant_verse', 'Prime de garde', 'montant'),
    requiredField('statut', 'Statut', 'statut', {
      options: ['Assurée', 'Planifiée', 'Remplacée', 'Congé'],
    }),
    notesField('Consignes de relève'),
  ],
  colonnes: [
    'code_garde',
    'date_garde',
    'agent_nom',
    'qualification',
    'tranche_horaire',
    'statut',
  ],
  triDefaut: { colonne: 'date_garde', sens: 'desc' },
  indicateurs: [
    { libelle: 'Total encaissé', estMontant: true, formule: sumNotCancelled('montant_verse') },
    { libelle: 'Équipe (Assurée)', estMontant: false, formule: countWithStatus('Assurée') },
    { libelle: 'Total équipe', estMontant: false, formule: countAll },
  ],
  documents: [
    a4Document('tableau-gardes-soins-a4', 'Tableau officiel des permanences et gardes A4'),
  ],
  parametres: [],
  exemples: [
    {
      code_garde: 'GRD-CSC-01',
      date_garde: '29/11/2026',
      agent_nom: 'IDE Clarisse Moukouri',
      qualification: 'Infirmier diplômé',
      tranche_horaire: 'Matin (07h-14h)',
      montant_verse: 5000,
      statut: 'Assurée',
      observations: "18 patients reçus · Boîte d'urgence vérifiée.",
    },
    {
      code_garde: 'GRD-CSC-02',
      date_garde: '30/11/2026',
      agent_nom: 'AS Rodrigue Bakala',
      qualification: 'Aide-soignant',
      tranche_horaire: 'Garde nuit (20h-07h)',
      montant_verse: 6000,
      statut: 'Planifiée',
      observations: 'Lampe solaire salle de soins chargée à 100 %.',
    },
  ],
};
