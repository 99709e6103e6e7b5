/** One 15-minute invitation of a collaborator account. */
export interface TeamInvitation {
  code: string;
  collaborateur_id: string;
  identifiant: string;
  nom_complet: string;
  telephone_whatsapp: string;
  lien_local: string;
  cree_le: string;
  expire_le: string;
  expire_le_ms: number;
  statut: string;
}

export const INVITATION_VALIDITY_MS = 15 * 60 * 1000;
export const MAX_INVITATIONS = 30;
export const JOIN_PATH = '/rejoindre-equipe';

export type InvitationCheck = { valide: true } | { valide: false; raison: string };

/** Six digits from one unsigned 32-bit draw of the cryptographic source, leading zeros kept. */
export function newInvitationCode(draw: () => number = randomUint32): string {
  return String(draw() % 1000000).padStart(6, '0');
}

function randomUint32(): number {
  return crypto.getRandomValues(new Uint32Array(1))[0]!;
}

export function invitationLink(baseAddress: string, code: string): string {
  return `${baseAddress.replace(/\/+$/, '')}${JOIN_PATH}?invite=${code}`;
}

export function buildInvitation(
  accountId: string,
  identifiant: string,
  nomComplet: string,
  telephone: string,
  baseAddress: string,
  now: Date = new Date(),
  code: string = newInvitationCode(),
): TeamInvitation {
  const expiry = now.getTime() + INVITATION_VALIDITY_MS;
  return {
    code,
    collaborateur_id: accountId,
    identifiant,
    nom_complet: nomComplet,
    telephone_whatsapp: telephone,
    lien_local: invitationLink(baseAddress, code),
    cree_le: now.toISOString(),
    expire_le: new Date(expiry).toISOString(),
    expire_le_ms: expiry,
    statut: 'active',
  };
}

/** First failing test wins: cancelled, used, expired, then a different code. */
export function checkInvitation(invitation: TeamInvitation, enteredCode: string, now: Date = new Date()): InvitationCheck {
  if (invitation.statut === 'annulee') return { valide: false, raison: 'Cette invitation a été annulée.' };
  if (invitation.statut === 'consommee') return { valide: false, raison: 'Cette invitation a déjà été utilisée.' };
  if (now.getTime() > Date.parse(invitation.expire_le)) {
    return {
      valide: false,
      raison: 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.',
    };
  }
  if (invitation.code !== enteredCode.trim()) return { valide: false, raison: "Code d'invitation incorrect." };
  return { valide: true };
}

/** The new invitation first, the oldest ones dropped past the kept number. */
export function prependInvitation<T>(list: readonly T[], invitation: T): T[] {
  return [invitation, ...list].slice(0, MAX_INVITATIONS);
}

/** The stored list as the server reads it: every entry carries its expiry in milliseconds. */
export function withExpiryMs(list: readonly unknown[]): unknown[] {
  return list.map((entry) => {
    if (!entry || typeof entry !== 'object') return entry;
    const invitation = entry as Partial<TeamInvitation>;
    if (typeof invitation.expire_le_ms === 'number') return entry;
    const ms = Date.parse(String(invitation.expire_le ?? ''));
    return Number.isFinite(ms) ? { ...invitation, expire_le_ms: ms } : entry;
  });
}

// Statuses only the Wi-Fi server gives, when a phone presents or uses a code.
const SET_BY_PHONES = new Set(['reservee', 'consommee', 'expiree']);

const codeOf = (entry: unknown): string | undefined => {
  const code = entry && typeof entry === 'object' ? (entry as { code?: unknown }).code : undefined;
  return typeof code === 'string' ? code : undefined;
};

/**
 * The owner's invitations after a pull: the owner's list says which exist (one made
 * since the server last heard is kept), and each takes the status the server gave it
 * when a phone presented or used its code.
 */
export function withPhoneStatuses(own: readonly unknown[], pulled: readonly unknown[]): unknown[] {
  const statuses = new Map<string, string>();
  for (const entry of pulled) {
    const code = codeOf(entry);
    const statut = (entry as { statut?: unknown } | null)?.statut;
    if (code !== undefined && typeof statut === 'string' && SET_BY_PHONES.has(statut)) statuses.set(code, statut);
  }
  return own.map((entry) => {
    const statut = statuses.get(codeOf(entry) ?? '');
    return statut === undefined ? entry : { ...(entry as object), statut };
  });
}

export function asInvitations(list: readonly unknown[]): TeamInvitation[] {
  return list.filter((entry): entry is TeamInvitation => {
    const candidate = entry as Partial<TeamInvitation> | null;
    return !!candidate && typeof candidate === 'object' && typeof candidate.code === 'string';
  });
}

function hourOf(iso: string): string {
  return new Date(iso).toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit' });
}

/** The ready-made WhatsApp text; asterisks mark bold words. */
export function invitationMessage(
  applicationName: string,
  invitation: TeamInvitation,
  wifiName: string,
  ownerName: string,
): string {
  const network = wifiName.trim() || "le réseau Wi-Fi de l'équipe";
  return [
    "*KUVELA | Invitation à rejoindre l'équipe*",
    '',
    `Bonjour *${invitation.nom_complet}*,`,
    '',
    `Votre accès collaborateur à *${applicationName}* est prêt.`,
    '',
    "*1. Rejoignez le Wi-Fi de l'équipe*",
    `Connectez votre appareil à ${network}. L'appareil maître doit être allumé et le partage local actif.`,
    '',
    '*2. Ouvrez votre invitation*',
    invitation.lien_local,
    `Code d'invitation : *${invitation.code}*`,
    `Valable jusqu'à *${hourOf(invitation.expire_le)}*, soit 15 minutes après sa génération.`,
    '',
    '*3. Connectez-vous à votre compte*',
    `Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *${invitation.identifiant}*, votre mot de passe et votre PIN personnel à six chiffres.`,
    '',
    `Si votre invitation a expiré, demandez-en une nouvelle à ${ownerName}.`,
  ].join('\n');
}
