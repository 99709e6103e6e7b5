import {
  appendAuditEntry,
  deriveSecretHash,
  randomHex,
  randomUuid,
  readAccounts,
  writeAccount,
  writeMeta,
  type TeamAccount,
} from '../core';
import { INVITATIONS_KEY } from '../app';
import { buildInvitation, checkInvitation, prependInvitation, type TeamInvitation } from './invitations';

/** What an owner's operation works on: the lists as the team screen holds them. */
export interface TeamContext {
  accounts: readonly TeamAccount[];
  invitations: readonly TeamInvitation[];
  /** The signed-in identifier, "proprietaire" when none. */
  user: string;
  /** The server's `url_base` while it runs, otherwise the page's own origin. */
  baseAddress: string;
}

export interface TeamOperationResult {
  ok: boolean;
  message: string;
  /** Lists re-read or rebuilt by the operation, to show at once. */
  accounts?: TeamAccount[];
  invitations?: TeamInvitation[];
  /** The invitation to show on the team screen. */
  shown?: TeamInvitation;
  /** The server must hear of the change now: a fresh snapshot, or a whole exchange. */
  share?: 'snapshot' | 'exchange';
}

export interface CollaboratorForm {
  nomComplet: string;
  identifiant: string;
  motDePasse: string;
  pin: string;
  telephone: string;
  role: string;
}

const SIX_DIGITS = /^\d{6}$/;
const COLLABORATOR_ROLES = new Set(['gestionnaire', 'operateur', 'lecteur']);

const refused = (message: string): TeamOperationResult => ({ ok: false, message });

async function storeInvitations(list: TeamInvitation[]): Promise<void> {
  await writeMeta(INVITATIONS_KEY, list);
}

export async function createCollaborator(ctx: TeamContext, form: CollaboratorForm): Promise<TeamOperationResult> {
  const nomComplet = form.nomComplet.trim();
  const identifiant = form.identifiant.trim().toLowerCase();
  if (!nomComplet || !identifiant || form.motDePasse.length < 6 || !SIX_DIGITS.test(form.pin)) {
    return refused(
      "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.",
    );
  }
  if (ctx.accounts.some((a) => String(a.identifiant).toLowerCase() === identifiant)) {
    return refused('Cet identifiant existe déjà sur cet appareil.');
  }
  const sel = randomHex(16);
  const [pinHash, passwordHash] = await Promise.all([
    deriveSecretHash(form.pin, sel),
    deriveSecretHash(form.motDePasse, sel),
  ]);
  const telephone = form.telephone.trim();
  const account: TeamAccount = {
    id: randomUuid(),
    identifiant,
    nom_affiche: identifiant,
    nom_complet: nomComplet,
    // The form offers three roles; anything else would be a forged request.
    role: COLLABORATOR_ROLES.has(form.role) ? form.role : 'lecteur',
    sel_hex: sel,
    pin_hash_hex: pinHash,
    mot_de_passe_hash_hex: passwordHash,
    actif: true,
    premier_acces: true,
    telephone_whatsapp: telephone,
    cree_le: new Date().toISOString(),
  };
  await writeAccount(account);
  const invitation = buildInvitation(account.id, identifiant, nomComplet, telephone, ctx.baseAddress);
  const invitations = prependInvitation(ctx.invitations, invitation);
  await storeInvitations(invitations);
  await appendAuditEntry(ctx.user, 'AJOUT_COLLABORATEUR', identifiant, account.role);
  return {
    ok: true,
    message: `Collaborateur créé (premier accès protégé). Invitation ${invitation.code} valable 15 minutes prête.`,
    accounts: await readAccounts<TeamAccount>(),
    invitations,
    shown: invitation,
    share: 'snapshot',
  };
}

export async function reinviteCollaborator(ctx: TeamContext, account: TeamAccount): Promise<TeamOperationResult> {
  if (account.role === 'proprietaire' || account.actif !== true) return refused('');
  const invitation = buildInvitation(
    account.id,
    account.identifiant,
    account.nom_complet,
    account.telephone_whatsapp ?? '',
    ctx.baseAddress,
  );
  const invitations = prependInvitation(ctx.invitations, invitation);
  await storeInvitations(invitations);
  return {
    ok: true,
    message: `Nouvelle invitation 15 minutes générée pour ${account.nom_complet} : code ${invitation.code}.`,
    invitations,
    shown: invitation,
    share: 'snapshot',
  };
}

export async function toggleAccountActive(ctx: TeamContext, account: TeamAccount): Promise<TeamOperationResult> {
  if (account.role === 'proprietaire') return refused('');
  const actif = account.actif !== true;
  await writeAccount({ ...account, actif });
  await appendAuditEntry(ctx.user, actif ? 'REACTIVATION_COLLAB' : 'REVOCATION_COLLAB', account.identifiant, account.role);
  return {
    ok: true,
    message: actif ? `Compte ${account.identifiant} réactivé.` : `Accès de ${account.identifiant} révoqué immédiatement.`,
    accounts: await readAccounts<TeamAccount>(),
    share: 'exchange',
  };
}

export async function verifyInvitationLocally(ctx: TeamContext, entered: string): Promise<TeamOperationResult> {
  const code = entered.trim();
  if (!SIX_DIGITS.test(code)) return refused("Saisissez le code d'invitation à 6 chiffres.");
  const invitation = ctx.invitations.find((i) => i.code === code);
  if (!invitation) return refused('Aucun code d\'invitation correspondant trouvé sur cet appareil maître.');
  const check = checkInvitation(invitation, code);
  if (!check.valide) return refused(check.raison || 'Code refusé.');
  const invitations = ctx.invitations.map((i) => (i === invitation ? { ...i, statut: 'consommee' } : i));
  await storeInvitations(invitations);
  await appendAuditEntry(invitation.identifiant, 'INVITATION_VALIDEE', code, '15min_ok');
  return {
    ok: true,
    message: `Invitation ${code} vérifiée et validée pour ${invitation.nom_complet} (${invitation.identifiant}). Ce collaborateur peut se connecter.`,
    invitations,
  };
}
