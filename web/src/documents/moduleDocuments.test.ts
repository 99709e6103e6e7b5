import { beforeEach, describe, expect, it } from 'vitest';
import { MODULES, moduleById, type RecordValues } from '../core';
import { defaultProfile } from '../app';
import {
  defaultColumnAlignment,
  normalizeTableAlignment,
  overrideCount,
  readTableAlignment,
  resolveCellAlignment,
  saveTableAlignment,
  TABLE_ALIGN_KEY,
} from './alignment';
import { blankFormOptions, composeModuleDocument } from './moduleDocuments';
import { journalStatement, synthesisReport, teamAccessStatement } from './reports';

const profile = defaultProfile();
const consultations = moduleById('module1')!;
const cash = moduleById('module5')!;

function consultation(id: string, change: RecordValues = {}): RecordValues {
  return {
    id,
    code_soin: `CON-2026-${id}`,
    date_soin: '29/11/2026',
    patient_nom: 'Awa',
    age_patient: 30,
    motif_acte: 'Consultation paludisme',
    soignant_nom: 'Inf. Mabiala',
    montant_attendu: 2500,
    montant_verse: 2000,
    reste_a_payer: 500,
    statut: 'Traité',
    ...change,
  };
}

describe('defaultColumnAlignment', () => {
  it.each([
    ['montant_verse', 'montant', 'right'],
    ['age_patient', 'entier', 'right'],
    ['reste_a_payer', 'calcule', 'right'],
    ['valeur_stock', 'calcule', 'right'],
    ['valeur_stock', 'texte', 'left'],
    ['tarif_special', 'texte', 'right'],
    ['date_soin', 'date', 'center'],
    ['statut', 'statut', 'center'],
    ['code_soin', 'texte', 'center'],
    ['Numero_piece', 'texte', 'center'],
    ['id', 'texte', 'center'],
    ['etat_stock', 'select', 'center'],
    ['patient_nom', 'texte', 'left'],
    ['notes', 'textarea', 'left'],
  ])('%s (%s) → %s', (key, type, expected) => expect(defaultColumnAlignment(key, type)).toBe(expected));
});

describe('table alignment preferences', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['not an object', 'texte', { densiteGlobale: 'normal', colonnes: {}, cellules: {} }],
    ['unknown density and values dropped', { densiteGlobale: 'serré', colonnes: { a: { h: 'middle', v: 'top', pad: 'x' }, b: { h: 'nowhere' } }, cellules: [] }, { densiteGlobale: 'normal', colonnes: { a: { v: 'top' } }, cellules: {} }],
    ['valid kept', { densiteGlobale: 'compact', cellules: { 'r1::code': { h: 'right', pad: 'confort' } } }, { densiteGlobale: 'compact', colonnes: {}, cellules: { 'r1::code': { h: 'right', pad: 'confort' } } }],
  ])('normalising: %s', (_name, input, expected) => expect(normalizeTableAlignment(input)).toEqual(expected));

  it('a cell override wins over its column, which wins over the rule; the count adds the density', () => {
    const prefs = saveTableAlignment('module1', {
      densiteGlobale: 'confort',
      colonnes: { patient_nom: { h: 'center', v: 'top' } },
      cellules: { 'r1::patient_nom': { h: 'right' } },
    });
    expect(resolveCellAlignment(prefs, 'r1', 'patient_nom', 'texte')).toEqual({ h: 'right', v: 'top', pad: 'confort' });
    expect(resolveCellAlignment(prefs, 'r2', 'patient_nom', 'texte')).toEqual({ h: 'center', v: 'top', pad: 'confort' });
    expect(resolveCellAlignment(prefs, 'r2', 'montant_verse', 'montant')).toEqual({ h: 'right', v: 'middle', pad: 'confort' });
    expect(overrideCount(readTableAlignment('module1'))).toBe(3);
    expect(readTableAlignment('module2')).toEqual(normalizeTableAlignment(null));
  });

  it('an unreadable store gives the defaults', () => {
    localStorage.setItem(TABLE_ALIGN_KEY, '{broken');
    expect(readTableAlignment('module1')).toEqual({ densiteGlobale: 'normal', colonnes: {}, cellules: {} });
  });
});

describe('composeModuleDocument', () => {
  beforeEach(() => localStorage.clear());

  it('lists six columns in portrait and nine in landscape, with totals of the amount columns', () => {
    const records = [consultation('a1'), consultation('b2', { montant_verse: 'abc', montant_attendu: 1000 })];
    const portrait = composeModuleDocument({ module: consultations, records, titre: 'État', orientation: 'portrait', kind: 'liste', profile });
    expect(portrait.entetes).toHaveLength(6);
    const landscape = composeModuleDocument({ module: consultations, records, titre: 'État', orientation: 'landscape', kind: 'liste', profile });
    expect(landscape.entetes).toHaveLength(9);
    expect(landscape.entetes).toEqual(expect.arrayContaining(['Montant payé (FCFA)', 'Tarif soin (FCFA)']));
    const total = landscape.ligneTotaux!;
    expect(total[0]).toBe('TOTAL (2)');
    expect(total[landscape.entetes.indexOf('Montant payé (FCFA)')]).toBe('2 000 FCFA');
    expect(total[landscape.entetes.indexOf('Tarif soin (FCFA)')]).toBe('3 500 FCFA');
    expect(landscape.reference).toBeUndefined();
    expect(landscape.alignements?.[0]).toBe('center');
    expect(landscape.alignementsCellules).toHaveLength(2);
  });

  it('composes a request once: the same one again answers the same document, any changed part a new one', () => {
    const records = [consultation('a1'), consultation('b2')];
    const alignment = readTableAlignment('module1');
    const request = { module: consultations, records, titre: 'État', orientation: 'landscape' as const, kind: 'liste' as const, profile, alignment };
    const first = composeModuleDocument(request);
    expect(composeModuleDocument({ ...request })).toBe(first);
    const changed = [
      { records: [...records] },
      { orientation: 'portrait' as const },
      { titre: 'Autre' },
      { profile: { ...profile } },
      { alignment: { ...alignment, densiteGlobale: 'compact' as const } },
    ];
    for (const change of changed) expect(composeModuleDocument({ ...request, ...change })).not.toBe(first);
    // Without a presentation given, the stored one is read every time.
    const { alignment: _unused, ...fromStorage } = request;
    expect(composeModuleDocument(fromStorage)).not.toBe(composeModuleDocument(fromStorage));
  });

  it('a list without amount columns has no totals row; one record gives a reference', () => {
    const noAmounts = { ...consultations, colonnes: ['patient_nom', 'statut'] };
    const options = composeModuleDocument({ module: noAmounts, records: [consultation('a1')], titre: 'État', orientation: 'portrait', kind: 'liste', profile });
    expect(options.ligneTotaux).toBeUndefined();
    expect(options.reference).toBe('Awa');
  });

  it('applies the stored alignment of the module to the list', () => {
    saveTableAlignment('module1', { densiteGlobale: 'compact', colonnes: { patient_nom: { h: 'right' } }, cellules: { 'a1::statut': { h: 'left' } } });
    const options = composeModuleDocument({ module: consultations, records: [consultation('a1')], titre: 'État', orientation: 'portrait', kind: 'liste', profile });
    const name = consultations.colonnes.indexOf('patient_nom');
    const status = consultations.colonnes.indexOf('statut');
    expect(options.alignements?.[name]).toBe('right');
    expect(options.alignementsCellules?.[0]?.[status]?.h).toBe('left');
    expect(options.densiteTableau).toBe('compact');
  });

  it.each([
    ['cash movement of 22000', cash, { id: 'c1', numero_piece: 'CAI-1', montant_mvt: 22000 }, 'Vingt-deux mille francs CFA'],
    ['cash movement of 0', cash, { id: 'c1', numero_piece: 'CAI-1', montant_mvt: 0 }, undefined],
    ['consultation', consultations, consultation('a1'), undefined],
  ])('record sheet of a %s: amount in words %j', (_name, module, record, words) => {
    const options = composeModuleDocument({ module, records: [record], titre: module.objetCentral, orientation: 'portrait', kind: 'fiche', profile });
    expect(options.mentionSommeEnLettres).toBe(words);
    expect(options.entetes).toEqual([]);
    expect(options.pairesFiche).toHaveLength(module.champs.length);
    expect(options.sousTitre).toBe(`${module.nom} — Document officiel Portrait (A4 vertical)`);
  });

  it('a long note takes a full row and a record without reference shows the start of its id', () => {
    const record = consultation('0123456789abcdef', { code_soin: '', notes: 'n'.repeat(60), patient_nom: 'x'.repeat(60) });
    const options = composeModuleDocument({ module: consultations, records: [record], titre: 'Fiche', orientation: 'portrait', kind: 'fiche', profile });
    expect(options.reference).toBe('01234567');
    const full = options.pairesFiche!.filter((p) => p.pleineLargeur).map((p) => p.valeur);
    expect(full).toContain('x'.repeat(60));
    expect(options.pairesFiche!.find((p) => p.libelle.includes('Montant payé'))).toMatchObject({ estMontant: true, valeur: '2 000 FCFA' });
  });

  it.each([
    ['portrait', 12, 5],
    ['landscape', 10, 8],
  ] as const)('blank form in %s: %i rows, at most %i fields, no calculated field', (orientation, rows, fields) => {
    const options = blankFormOptions(consultations, profile, orientation);
    expect(options.lignes).toHaveLength(rows);
    expect(options.entetes.length).toBeLessThanOrEqual(fields + 3);
    expect(options.entetes[0]).toBe('Repère');
    expect(options.entetes.slice(-2)).toEqual(['Reporté', 'Réf. app']);
    expect(options.entetes).not.toContain('Reste dû');
    expect(options.lignes[rows - 1]![0]).toBe(String(rows));
    expect(options.lignes[0]!.at(-2)).toBe('[ ]');
    expect(options.signable).toBe(false);
    expect(composeModuleDocument({ module: consultations, records: [], titre: 'x', orientation, kind: 'vierge', profile }).lignes).toHaveLength(rows);
  });
});

describe('shell documents', () => {
  it('synthesis: one row per module, practice records left out, grand total', () => {
    const report = synthesisReport({
      modules: MODULES,
      records: { module1: [consultation('a'), consultation('b', { est_formation: true })], module5: [{ id: 'c', montant_mvt: 1 }] },
      profile,
      collaborator: false,
    });
    const options = report.build(report.orientation);
    expect(report).toMatchObject({ nomBaseFichier: 'Synthese-csc', orientation: 'portrait' });
    expect(options.lignes).toHaveLength(MODULES.length);
    expect(options.lignes[0]!.slice(2, 3)).toEqual(['1']);
    expect(options.lignes[0]![3]).toContain('Total encaissé : 2 000 FCFA');
    expect(options.ligneTotaux).toEqual(['TOTAL GÉNÉRAL', '', '2', '']);
    expect(options.pairesFiche?.map((p) => p.valeur)).toEqual(['Mon Entreprise', 'Local', '2 dossier(s)']);
  });

  it('journal statement: five columns, 16-character seals, last check as subtitle', () => {
    const entry = { id: '1', horodatage: '2026-11-29T08:15:30.123Z', utilisateur: 'proprietaire', action: 'CREATION', cible: 'x', details: '', hash_precedent: '', hash_courant: 'a'.repeat(64) };
    const request = journalStatement([entry], profile);
    expect(request.orientation).toBe('landscape');
    expect(request.build('landscape').lignes).toEqual([['2026-11-29 08:15:30', 'proprietaire', 'CREATION', 'x', 'a'.repeat(16)]]);
    expect(request.build('landscape').sousTitre).toBe('1 opération(s) horodatées et scellées');
    expect(journalStatement([entry], profile, 'Chaîne SHA-256 intacte (1 entrées).').build('portrait').sousTitre).toBe('Chaîne SHA-256 intacte (1 entrées).');
  });

  it('team access statement', () => {
    const base = { id: '', sel_hex: '', pin_hash_hex: '', nom_affiche: '', cree_le: '' };
    const accounts = [
      { ...base, identifiant: 'chef', nom_complet: 'Chef', role: 'proprietaire', actif: true },
      { ...base, identifiant: 'ana', nom_complet: 'Ana', role: 'operateur', actif: false, premier_acces: true },
    ];
    const options = teamAccessStatement(accounts, profile, 'http://192.168.1.5:47820').build('portrait');
    expect(options.lignes.map((r) => [r[3], r[4]])).toEqual([['—', 'Actif'], ['À personnaliser', 'Révoqué']]);
    expect(options.sousTitre).toBe('Serveur Wi-Fi actif : http://192.168.1.5:47820');
    expect(teamAccessStatement([], profile).build('portrait').sousTitre).toBe('Serveur Wi-Fi local arrêté');
  });
});
