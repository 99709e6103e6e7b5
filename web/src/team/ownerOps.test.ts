import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import { deriveSecretHash, readAccounts, readMeta, writeAccount, type TeamAccount } from '../core';
import { journalEntries, resetDatabase } from '../core/testSupport';
import { buildInvitation, type TeamInvitation } from './invitations';
import {
  createCollaborator,
  reinviteCollaborator,
  toggleAccountActive,
  verifyInvitationLocally,
  type CollaboratorForm,
  type TeamContext,
} from './ownerOps';

beforeEach(resetDatabase);

const OWNER: TeamAccount = {
  id: 'owner',
  identifiant: 'marie',
  nom_affiche: 'marie',
  nom_complet: 'Marie Okemba',
  role: 'proprietaire',
  sel_hex: '00'.repeat(16),
  pin_hash_hex: 'ab'.repeat(32),
  actif: true,
  cree_le: '2026-01-01T00:00:00.000Z',
};

const FORM: CollaboratorForm = {
  nomComplet: '  Awa Diallo ',
  identifiant: '  AWA.Diallo ',
  motDePasse: 'secret1',
  pin: '123456',
  telephone: ' +242 06 ',
  role: 'operateur',
};

function context(over: Partial<TeamContext> = {}): TeamContext {
  return { accounts: [OWNER], invitations: [], user: 'marie', baseAddress: 'http://10.0.0.5:47820/', ...over };
}

async function journal(): Promise<string[]> {
  return (await journalEntries()).map((e) => `${e.utilisateur} ${e.action} ${e.cible} ${e.details}`);
}

describe('createCollaborator', () => {
  it('stores a first-access account with hashed secrets, an invitation and a journal entry', async () => {
    const result = await createCollaborator(context(), FORM);
    expect(result.ok).toBe(true);
    const account = (await readAccounts<TeamAccount>()).find((a) => a.identifiant === 'awa.diallo')!;
    expect(account).toMatchObject({
      nom_affiche: 'awa.diallo',
      nom_complet: 'Awa Diallo',
      role: 'operateur',
      actif: true,
      premier_acces: true,
      telephone_whatsapp: '+242 06',
    });
    expect(account.sel_hex).toMatch(/^[0-9a-f]{32}$/);
    expect(account.pin_hash_hex).toBe(await deriveSecretHash('123456', account.sel_hex));
    expect(account.mot_de_passe_hash_hex).toBe(await deriveSecretHash('secret1', account.sel_hex));
    const shown = result.shown!;
    expect(result.message).toBe(`Collaborateur créé (premier accès protégé). Invitation ${shown.code} valable 15 minutes prête.`);
    expect(shown).toMatchObject({ collaborateur_id: account.id, identifiant: 'awa.diallo', statut: 'active' });
    expect(shown.lien_local).toBe(`http://10.0.0.5:47820/rejoindre-equipe?invite=${shown.code}`);
    expect(await readMeta('invitations_equipe')).toEqual([shown]);
    expect(await journal()).toEqual(['marie AJOUT_COLLABORATEUR awa.diallo operateur']);
    expect(result.share).toBe('snapshot');
  });

  it.each<[string, Partial<CollaboratorForm>]>([
    ['empty name', { nomComplet: '   ' }],
    ['empty identifier', { identifiant: ' ' }],
    ['short password', { motDePasse: '12345' }],
    ['five-digit PIN', { pin: '12345' }],
    ['PIN with a letter', { pin: '12345a' }],
  ])('refuses %s and stores nothing', async (_, over) => {
    const result = await createCollaborator(context(), { ...FORM, ...over });
    expect(result).toEqual({
      ok: false,
      message:
        "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.",
    });
    expect(await readAccounts()).toEqual([]);
  });

  it('refuses an identifier that exists in another case', async () => {
    const result = await createCollaborator(context(), { ...FORM, identifiant: ' MARIE ' });
    expect(result.message).toBe('Cet identifiant existe déjà sur cet appareil.');
  });

  it('gives a role outside the offered three the reader role', async () => {
    await createCollaborator(context(), { ...FORM, role: 'proprietaire' });
    expect((await readAccounts<TeamAccount>())[0]!.role).toBe('lecteur');
  });
});

describe('account operations', () => {
  const collaborator: TeamAccount = { ...OWNER, id: 'c1', identifiant: 'awa', nom_complet: 'Awa', role: 'lecteur' };

  it('revokes then re-activates, with journal entries; never the owner', async () => {
    await writeAccount(collaborator);
    const revoked = await toggleAccountActive(context(), collaborator);
    expect(revoked).toMatchObject({ ok: true, message: 'Accès de awa révoqué immédiatement.', share: 'exchange' });
    expect(revoked.accounts![0]!.actif).toBe(false);
    const back = await toggleAccountActive(context(), revoked.accounts![0]!);
    expect(back.message).toBe('Compte awa réactivé.');
    expect(await journal()).toEqual(['marie REVOCATION_COLLAB awa lecteur', 'marie REACTIVATION_COLLAB awa lecteur']);
    expect((await toggleAccountActive(context(), OWNER)).ok).toBe(false);
    expect(await readAccounts()).toEqual([{ ...collaborator, actif: true }]);
  });

  it('re-invites an active collaborator and keeps the older invitations', async () => {
    const old = buildInvitation('c1', 'awa', 'Awa', '', 'http://x');
    const result = await reinviteCollaborator(context({ invitations: [old] }), collaborator);
    expect(result.message).toBe(`Nouvelle invitation 15 minutes générée pour Awa : code ${result.shown!.code}.`);
    expect(await readMeta('invitations_equipe')).toEqual([result.shown, old]);
    expect((await reinviteCollaborator(context(), { ...collaborator, actif: false })).ok).toBe(false);
  });
});

describe('verifyInvitationLocally', () => {
  const valid = buildInvitation('c1', 'awa', 'Awa Diallo', '', 'http://x', new Date(), '654321');
  const expired = buildInvitation('c1', 'awa', 'Awa', '', 'http://x', new Date(Date.now() - 3600000), '111111');

  it.each<[string, TeamInvitation[], string]>([
    ['a short entry', [valid], "Saisissez le code d'invitation à 6 chiffres."],
    ['an unknown code', [valid], "Aucun code d'invitation correspondant trouvé sur cet appareil maître."],
    ['an expired code', [expired], 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.'],
  ])('refuses %s', async (name, invitations, message) => {
    const entry = name === 'a short entry' ? '65432' : name === 'an unknown code' ? '999999' : '111111';
    expect(await verifyInvitationLocally(context({ invitations }), entry)).toEqual({ ok: false, message });
  });

  it('consumes a valid code, stores the list and journals it under the invited identifier', async () => {
    const result = await verifyInvitationLocally(context({ invitations: [expired, valid] }), ' 654321 ');
    expect(result.message).toBe(
      'Invitation 654321 vérifiée et validée pour Awa Diallo (awa). Ce collaborateur peut se connecter.',
    );
    expect(await readMeta('invitations_equipe')).toEqual([expired, { ...valid, statut: 'consommee' }]);
    expect(await journal()).toEqual(['awa INVITATION_VALIDEE 654321 15min_ok']);
    const again = await verifyInvitationLocally(context({ invitations: result.invitations! }), '654321');
    expect(again.message).toBe('Cette invitation a déjà été utilisée.');
  });
});
