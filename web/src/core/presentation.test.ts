import { describe, expect, it } from 'vitest';
import { MODULES, fieldByKey, moduleById, type FieldSpec } from '../core';
import { estimateLabelWidthEm, fieldLabel, fieldPresentation } from './presentation';

const text = (libelle: string, cle = 'champ_libre'): FieldSpec => ({ cle, libelle, type: 'texte' });

describe('form labels', () => {
  it.each([
    ['Numéro de lot & rangement', 'N° lot & rangement'],
    ["Numéro d'ordre", 'N° ordre'],
    ["Numéro d’ordre", 'N° ordre'],
    ['Numero de la facture', 'N° facture'],
    ['Numéro du dossier', 'N° dossier'],
    ['Numéro  carte', 'N° carte'],
    ["Date d'expiration de l'assurance", 'Fin assurance'],
    ['Date d’expiration du permis', 'Fin permis'],
    ['Date de mise en service', 'Date service'],
    ['Date prévue de livraison', 'Date livraison'],
    ['Montant total facture', 'Total facture'],
    ['Montant restant a payer', 'Reste à payer'],
    ['Quantité totale reçue', 'Qté reçue'],
    ['Quantite livrée', 'Qté livrée'],
    ['Nombre total de lits', 'Nb lits'],
    ['Nombre de visites', 'Nb visites'],
    ['Référence du contrat', 'Réf. contrat'],
    ["Reference d'achat", 'Réf. achat'],
    ['Stock actuellement disponible', 'Stock disponible'],
    ['Véhicule concernée', 'Véhicule'],
    ['Montants enregistrés ce jour', 'Montants ce jour'],
    ['Incident constatés', 'Incident'],
    ['Moyenne indicative/jour ouvre', 'Moyenne / jour ouvré'],
    ['Moyenne  indicative /  jour ouvré', 'Moyenne / jour ouvré'],
    ['Moyenne indicative / jour ouvrés', 'Moyenne indicative / jour ouvrés'],
    ['Patient concerné', 'Patient'],
    ['Poids (en kilogrammes)', 'Poids'],
    ['Code (auto)', 'Code'],
    ['Remise (si accordée)', 'Remise'],
    ['Âge (ans)', 'Âge (ans)'],
    ['note de frais pour', 'Note de frais'],
    ['Matériel médical, pansements et consommables divers', 'Matériel médical'],
    ['Fournitures du bureau principal et autres achats', 'Fournitures du bureau principal'],
    ['(référence interne)', '(référence interne)'],
  ])('%s gives %s', (libelle, label) => {
    expect(fieldLabel(text(libelle), 'FCFA')).toBe(label);
  });

  it.each([
    ['Tarif soin', 'FCFA', 'Tarif soin (FCFA)'],
    ['Tarif soin (FCFA)', 'CDF', 'Tarif soin (CDF)'],
    ['Prime (F CFA)', 'FCFA', 'Prime (FCFA)'],
    ['Prime (XAF, arrondi)', 'CDF', 'Prime (CDF)'],
  ])('amount %s in %s gives %s', (libelle, currency, label) => {
    expect(fieldLabel({ cle: 'montant_x', libelle, type: 'montant' }, currency)).toBe(label);
  });

  it('keeps every catalogue label but the pharmacy notes, apart from the currency', () => {
    const changed = MODULES.flatMap((m) =>
      m.champs
        .map((f) => [f.libelle, fieldLabel(f, 'FCFA').replace(/ \(FCFA\)$/, '')])
        .filter(([libelle, label]) => libelle !== label),
    );
    expect(changed).toEqual([['Numéro de lot & rangement', 'N° lot & rangement']]);
  });
});

describe('field presentation', () => {
  const consultations = moduleById('module1')!;
  const field = (cle: string) => fieldByKey(consultations, cle)!;

  it.each([
    ['age_patient', 'Ex. 1', 'Ans', 'Âge (ans) — Ans'],
    ['montant_attendu', 'Ex. 25 000', 'Chiffres uniquement (espaces auto)', 'Tarif soin — Chiffres uniquement (espaces auto)'],
    ['reste_a_payer', '', 'Chiffres uniquement (espaces auto)', 'Reste dû — Chiffres uniquement (espaces auto)'],
    ['patient_nom', 'Saisir nom du patient', 'Renseigner : nom du patient', 'Nom du patient — Renseigner : nom du patient'],
    ['date_soin', 'JJ/MM/AAAA', 'Renseigner : date visite', 'Date visite — Renseigner : date visite'],
    ['statut', '', 'Choisir une option', 'Statut — Choisir une option'],
    ['observations', 'Précisions ou notes (facultatif)', 'Notes facultatives', 'Constantes & prescription — Notes facultatives'],
  ])('%s', (cle, placeholder, hint, tooltip) => {
    const p = fieldPresentation(field(cle), 'FCFA');
    expect([p.placeholder, p.hint, p.tooltip]).toEqual([placeholder, hint, tooltip]);
  });

  it('hints with a calculation for computed plain numbers', () => {
    const p = fieldPresentation({ cle: 'nb_jours', libelle: 'Jours', type: 'calcule' }, 'FCFA');
    expect(p.hint).toBe('Calcul automatique en temps réel');
  });

  it('estimates label widths by character class, the required mark included', () => {
    expect(estimateLabelWidthEm('MmiIfé')).toBe(3.58);
    expect(fieldPresentation(field('montant_attendu'), 'FCFA').largeurEmEstimee).toBe(8.99);
    expect(fieldPresentation(field('montant_verse'), 'FCFA').largeurEmEstimee).toBe(10.77);
  });

  it.each([
    ['montant_attendu', true],
    ['montant_verse', false],
    ['patient_nom', false],
    ['soignant_nom', true],
    ['observations', false],
  ])('%s may share a phone line: %s', (cle, compatible) => {
    expect(fieldPresentation(field(cle), 'FCFA').compatibleDemiColonne).toBe(compatible);
  });
});
