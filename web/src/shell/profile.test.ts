import { beforeEach, describe, expect, it } from 'vitest';
import { checkOwnerInput, loadDraft, parseDraft, saveDraft, DRAFT_KEY } from './assistantDraft';
import { pinDelayMs, waitMessage } from './pinDelay';
import { COUNTRIES, countryByCode, countryLabel, mergeProfile, profileFromAssistant } from '../app';

describe('countries', () => {
  it('holds the thirteen countries in order, unknown codes giving the Congo row', () => {
    expect(COUNTRIES.map((c) => c.code).join(' ')).toBe('CM CF CG GA TD BJ BF CI ML NE SN TG CD');
    expect(countryByCode('ZZ').nom).toBe('République du Congo');
    expect(countryByCode(undefined).code).toBe('CG');
    expect(countryLabel(countryByCode('SN'))).toBe('Sénégal (+221 — FCFA)');
    expect(countryByCode('BJ').devise).toBe('XOF');
  });
});

describe('profile', () => {
  it('lays a stored profile over the defaults', () => {
    const p = mergeProfile({ nomOrganisme: 'CSI Moungali', niveaux: 'x' });
    expect(p.nomOrganisme).toBe('CSI Moungali');
    expect(p.villeSignature).toBe('Brazzaville');
    expect(p.mentionsDroite).toBe('République du Congo\nDevise : FCFA (XAF)');
    expect(p.niveaux).toEqual([]);
    expect(mergeProfile('garbage').nomOrganisme).toBe('Mon Entreprise');
  });

  it('builds the profile from the assistant with its fallbacks', () => {
    const p = profileFromAssistant({
      nomOrganisme: '  ',
      paysCode: 'CD',
      villeSignature: '',
      signataireNom: ' Awa ',
      signataireFonction: '',
    });
    expect(p).toMatchObject({
      nomOrganisme: 'Mon Entreprise',
      paysCode: 'CD',
      devise: 'CDF',
      mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)',
      villeSignature: 'Brazzaville',
      signataireNom: 'Awa',
      signataireFonction: 'Le Responsable',
    });
  });
});

describe('assistant draft', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['missing', null, { etape: 1, identifiant: 'proprietaire', signataireFonction: 'Le Directeur' }],
    ['damaged', '{"etape":2,', { etape: 1, paysCode: 'CG' }],
    ['not an object', '[2]', { etape: 1 }],
    ['wrong kinds', '{"etape":"2","nomOrganisme":42,"villeSignature":"Pointe-Noire"}', { etape: 1, nomOrganisme: '', villeSignature: 'Pointe-Noire' }],
    ['step 2', '{"etape":2,"nomOrganisme":"CSI"}', { etape: 2, nomOrganisme: 'CSI' }],
  ])('%s', (_n, text, expected) => {
    expect(parseDraft(text)).toMatchObject(expected);
  });

  it('never writes the PIN', () => {
    saveDraft({ ...loadDraft(), etape: 2, pin: '123456' } as never);
    expect(localStorage.getItem(DRAFT_KEY)).not.toContain('123456');
    expect(loadDraft().etape).toBe(2);
  });

  it.each([
    ['  ', '123456', "L'identifiant Propriétaire est obligatoire."],
    ['chef', '12345', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['chef', '12345a', 'Le code PIN doit comporter exactement 6 chiffres.'],
  ])('refuses %j / %j', (id, pin, message) => {
    expect(checkOwnerInput(id, pin)).toEqual({ ok: false, message });
  });
});

describe('PIN delay', () => {
  it('is free for three mistakes, then doubles up to a minute', () => {
    expect([0, 1, 3, 4, 5, 6, 8, 9, 20, 1000].map(pinDelayMs)).toEqual([
      0, 0, 0, 2000, 4000, 8000, 32000, 60000, 60000, 60000,
    ]);
    expect(waitMessage(1200)).toBe('Trop de tentatives erronées. Patientez 2 secondes avant de réessayer.');
    expect(waitMessage(400)).toBe('Trop de tentatives erronées. Patientez 1 seconde avant de réessayer.');
  });
});
