import type { ModuleSchema } from '../catalogueTypes';
import {
  a4Document,
  countAll,
  countWithStatus,
  notesField,
  referenceField,
  requiredField,
  todayField,
} from './fieldKit';

export const preventionModule: ModuleSchema = {
  id: 'module4',
  nom: 'Programmes de prévention & Quartier',
  nomCourt: 'Prévention',
  icone: 'calendrier',
  table: 'campagnes_prevention',
  objetCentral: 'Action préventive',
  champs: [
    referenceField('code_action', 'Réf. campagne', 'CAM'),
    todayField('date_action', 'Date sortie'),
    requiredField('programme_sante', 'Programme', 'select', {
      options: [
        'Pesée nutrition enfants',
        'Sensibilisation eau potable',
        'Distribution moustiquaires',
        'Dépistage tension artérielle',
        'Hygiène & Assainissement',
      ],
    }),
    requiredField('zone_quartier', 'Secteur / Quartier', 'texte', { court: false }),
    requiredField('animateur_relais', 'Relais responsable', 'texte'),
    requiredField('personnes_touchees', 'Bénéficiaires', 'entier'),
    requiredField('statut', 'Statut', 'statut', {
      options: ['Réalisée', 'Programmée', 'Rapport transmis', 'À reconduire'],
    }),
    notesField('Bilan terrain'),
  ],
  colonnes: [
    'code_action',
    'date_action',
    'programme_sante',
    'zone_quartier',
    'personnes_touchees',
    'statut',
  ],
  triDefaut: { colonne: 'date_action', sens: 'desc' },
  indicateurs: [
    {
      libelle: 'Prévention (Réalisée)',
      estMontant: false,
      formule: countWithStatus('Réalisée'),
    },
    { libelle: 'Total prévention', estMontant: false, formule: countAll },
  ],
  documents: [
    a4Document('rapport-prevention-a4', "Rapport d'activité de prévention communautaire A4"),
  ],
  parametres: [],
  exemples: [
    {
      code_action: 'PRV-CSC-01',
      date_action: '28/11/2026',
      programme_sante: 'Pesée nutrition enfants',
      zone_quartier: 'Quartier Moungali Bloc B',
      animateur_relais: 'Relais Pauline Ngoma',
      personnes_touchees: 54,
      statut: 'Réalisée',
      observations:
        '54 enfants de 0 à 5 ans pesés · 2 cas de malnutrition modérée pris en charge.',
    },
    {
      code_action: 'PRV-CSC-02',
      date_action: '05/12/2026',
      programme_sante: 'Dépistage tension artérielle',
      zone_quartier: 'Marché central de quartier',
      animateur_relais: 'Infirmier Chef Albert Nzaba',
      personnes_touchees: 80,
      statut: 'Programmée',
      observations: '3 tensiomètres électroniques préparés.',
    },
  ],
};
