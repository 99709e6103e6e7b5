import { afterEach, describe, expect, it, vi } from 'vitest';
import { moduleById } from '../core';
import {
  baseVersionOf,
  computedValues,
  draftKey,
  duplicateReference,
  editRecordValues,
  newRecordValues,
  readDraft,
  recordToStore,
  validateRecord,
  writeDraft,
} from './formLogic';

const consultations = moduleById('module1')!;

describe('duplicate reference', () => {
  const values = { id: 'new', code_soin: 'CON-2026-0001' };
  it.each([
    ['a real record, saving a real one', false, false, true],
    ['a practice record, saving a real one', true, false, false],
    ['a real record, saving a practice one', false, true, false],
    ['a practice record, saving a practice one', true, true, true],
  ])('the same number on %s warns: %s', (_, otherPractice, practice, warned) => {
    const other = { id: 'other', code_soin: 'CON-2026-0001', date_soin: '02/03/2026', est_formation: otherPractice };
    expect(duplicateReference(consultations, [other], values, practice) !== undefined).toBe(warned);
  });
});

describe('new record values', () => {
  afterEach(() => vi.useRealTimers());

  it('opens a consultation with its defaults, dated by the local calendar', () => {
    // 23:30 UTC on New Year's Eve is already 1 January in the centre's zone (UTC+1).
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-12-31T23:30:07.413Z') });
    const values = computedValues(consultations, newRecordValues(consultations, undefined));
    expect(values).toMatchObject({
      code_soin: 'CON-2027-7413',
      date_soin: '01/01/2027',
      motif_acte: 'Consultation paludisme',
      statut: 'Traité',
      patient_nom: '',
      reste_a_payer: 0,
    });
  });

  it('leaves a new pharmacy item without expiry date, and refuses to save it so', () => {
    const pharmacy = moduleById('module3')!;
    const values = computedValues(pharmacy, newRecordValues(pharmacy, undefined));
    expect(values.date_peremption).toBe('');
    expect(validateRecord(pharmacy, values).date_peremption).toMatch(/Péremption/);
  });

  it('takes the draft and fills only its empty entries with defaults', () => {
    const draft = { code_soin: 'CON-2026-0042', patient_nom: 'Awa', statut: '', age_patient: 4 };
    const values = newRecordValues(consultations, draft);
    expect(values).toMatchObject({ code_soin: 'CON-2026-0042', patient_nom: 'Awa', statut: 'Traité', age_patient: 4 });
  });

  it('chooses the id and operation of a new record once, and keeps them through its draft', () => {
    const fresh = newRecordValues(consultations, undefined);
    expect(fresh.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(fresh.op_uuid).toMatch(/^[0-9a-f-]{36}$/);
    expect(fresh.op_uuid).not.toBe(fresh.id);
    const again = newRecordValues(consultations, fresh);
    expect([again.id, again.op_uuid]).toEqual([fresh.id, fresh.op_uuid]);
    expect(newRecordValues(consultations, undefined).id).not.toBe(fresh.id);
  });

  it('reads drafts per module and mode, ignoring broken ones', () => {
    expect([draftKey('module1', false), draftKey('module3', true)]).toEqual([
      'kuvela-draft-module1-op',
      'kuvela-draft-module3-form',
    ]);
    localStorage.setItem('k-broken', '{not json');
    localStorage.setItem('k-list', '[1,2]');
    expect(readDraft(localStorage, 'k-broken')).toBeUndefined();
    expect(readDraft(localStorage, 'k-list')).toBeUndefined();
    writeDraft(localStorage, 'k-ok', { a: 1 });
    expect(readDraft(localStorage, 'k-ok')).toEqual({ a: 1 });
  });

  it('survives a storage that refuses writes', () => {
    const full = { setItem: () => { throw new Error('QuotaExceededError'); } } as unknown as Storage;
    expect(() => writeDraft(full, 'k', { a: 1 })).not.toThrow();
  });
});

describe('modification values', () => {
  it('takes each field of the record and its id, and its version as base', () => {
    const record = { id: 'r1', code_soin: 'C', age_patient: 0, version_enregistrement: 4, extra: 'x' };
    const values = editRecordValues(consultations, record);
    expect(values).toMatchObject({ id: 'r1', code_soin: 'C', age_patient: 0, patient_nom: '' });
    expect(values).not.toHaveProperty('extra');
    expect([baseVersionOf(record), baseVersionOf({})]).toEqual([4, 1]);
  });
});

describe('validation', () => {
  const valid = {
    ...newRecordValues(consultations, undefined),
    patient_nom: 'Awa',
    age_patient: 4,
    soignant_nom: 'IDE Kala',
    montant_attendu: 3500,
    montant_verse: 2000,
  };

  it('accepts a complete consultation and computes what is left to pay', () => {
    const computed = computedValues(consultations, valid);
    expect(validateRecord(consultations, computed)).toEqual({});
    expect(computed.reste_a_payer).toBe(1500);
  });

  it.each([
    [{ age_patient: -3 }, { age_patient: 'Le champ « Âge (ans) » ne peut pas être négatif.' }],
    [{ motif_acte: '' }, { motif_acte: 'Le champ « Acte / Soin » est obligatoire.' }],
    [{ patient_nom: '   ' }, { patient_nom: 'Le champ « Nom du patient » est obligatoire.' }],
    [{ date_soin: '31/04/2026' }, { date_soin: "La date 31/04/2026 n'existe pas dans le calendrier." }],
    [{ date_soin: '' }, { date_soin: 'Le champ « Date visite » est obligatoire.' }],
    [
      { montant_verse: -1, patient_nom: '' },
      { patient_nom: 'Le champ « Nom du patient » est obligatoire.', montant_verse: 'Le champ « Montant payé » ne peut pas être négatif.' },
    ],
  ])('refuses %o', (change, errors) => {
    const result = validateRecord(consultations, computedValues(consultations, { ...valid, ...change }));
    expect(result).toEqual(errors);
    expect(Object.keys(result)).toEqual(Object.keys(errors));
  });

  it('stores a modified sample as a real record under its editing id', () => {
    expect(recordToStore({ a: 1, id: 'ignored' }, 'ex-module1-1')).toEqual({ a: 1, id: 'ex-module1-1', est_exemple: false });
    expect(recordToStore({ a: 1, id: 'chosen' }, undefined)).toEqual({ a: 1, id: 'chosen', est_exemple: false });
  });
});
