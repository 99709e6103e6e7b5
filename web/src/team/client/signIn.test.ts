import { describe, expect, it } from 'vitest';
import { firstAccessProblem, signIn, validateInvitationCode, type KnownAccount, type SignInFields } from './signIn';

const KNOWN: KnownAccount = { identifiant: 'awa', nom: 'Awa', sel: '00'.repeat(16), aMotDePasse: true, premierAcces: true, code: '123456' };
const FIELDS: SignInFields = {
  identifiant: 'awa',
  motDePasse: 'initial1',
  pin: '111111',
  nouveauMdp: 'perso-awa',
  nouveauMdpConfirm: 'perso-awa',
  nouveauPin: '246810',
  nouveauPinConfirm: '246810',
};

describe('first access checks, first failing wins', () => {
  it.each<[string, Partial<SignInFields>, Partial<KnownAccount>, string | null]>([
    ['acceptable', {}, {}, null],
    ['short new password', { nouveauMdp: 'court', nouveauMdpConfirm: 'court', nouveauPin: '1' }, {}, 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.'],
    ['password confirmation', { nouveauMdpConfirm: 'autre-chose' }, {}, 'La confirmation du nouveau mot de passe ne correspond pas.'],
    ['same password', { nouveauMdp: 'initial1', nouveauMdpConfirm: 'initial1' }, {}, 'Choisissez un mot de passe différent du mot de passe initial.'],
    ['same password, account without one', { nouveauMdp: 'initial1', nouveauMdpConfirm: 'initial1' }, { aMotDePasse: false }, null],
    ['PIN of five digits', { nouveauPin: '24681', nouveauPinConfirm: '24681' }, {}, 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.'],
    ['PIN confirmation', { nouveauPinConfirm: '246811' }, {}, 'La confirmation du nouveau PIN ne correspond pas.'],
    ['same PIN', { nouveauPin: '111111', nouveauPinConfirm: '111111' }, {}, 'Choisissez un PIN personnel différent du PIN initial.'],
  ])('%s', (_, fields, known, message) => {
    expect(firstAccessProblem({ ...FIELDS, ...fields }, { ...KNOWN, ...known })).toBe(message);
  });
});

describe('checks made before any request', () => {
  it.each([
    ['12345', "Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire."],
    ['12a456', "Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire."],
  ])('invitation code %s', async (code, message) => {
    expect(await validateInvitationCode(code)).toEqual({ ok: false, message });
  });

  it.each<[Partial<SignInFields>, KnownAccount | null, string]>([
    [{ identifiant: '  ' }, KNOWN, 'Saisissez votre identifiant collaborateur.'],
    [{ pin: '11111' }, KNOWN, 'Saisissez votre code PIN à 6 chiffres.'],
    [{ motDePasse: '' }, KNOWN, 'Saisissez votre mot de passe.'],
    [{ nouveauPinConfirm: '000000' }, KNOWN, 'La confirmation du nouveau PIN ne correspond pas.'],
  ])('sign-in %o', async (fields, known, message) => {
    const outcome = await signIn({ ...FIELDS, ...fields }, known, () => {});
    expect(outcome.ok ? '' : outcome.message).toBe(message);
  });
});
