import { deriveSecretHash, phaseEnded, randomHex } from '../../core';
import { fetchSalt, joinTeam, signInRequest } from './api';
import { deviceLabel } from './detect';
import { text, type JsonObject } from './http';
import type { SignInAnswer } from './teamClient';

/** What the device knows of the account it signs in to (from the invitation or the salt request). */
export interface KnownAccount {
  identifiant: string;
  nom: string;
  sel: string;
  aMotDePasse: boolean;
  premierAcces: boolean;
  /** The accepted invitation code, consumed by the sign-in. */
  code: string;
}

export interface SignInFields {
  identifiant: string;
  motDePasse: string;
  pin: string;
  nouveauMdp: string;
  nouveauMdpConfirm: string;
  nouveauPin: string;
  nouveauPinConfirm: string;
}

export type Progress = (done: number, total: number) => void;

const SIX_DIGITS = /^\d{6}$/;
const UNREACHABLE = "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.";
const COMMUNICATION = "Erreur de communication avec l'appareil maître sur le Wi-Fi local.";

export type JoinOutcome = { ok: true; known: KnownAccount; info: string } | { ok: false; message: string };

export async function validateInvitationCode(entry: string): Promise<JoinOutcome> {
  const code = entry.trim();
  if (!SIX_DIGITS.test(code)) {
    return { ok: false, message: "Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire." };
  }
  const answer = await joinTeam(code, deviceLabel());
  if (!answer) return { ok: false, message: UNREACHABLE };
  const body = answer.body;
  if (body.ok !== true || !text(body.identifiant) || typeof body.sel_hex !== 'string' || !body.sel_hex) {
    return { ok: false, message: text(body.erreur) || "Code d'invitation refusé par l'appareil maître." };
  }
  const identifiant = text(body.identifiant);
  const nom = text(body.nom_complet) || identifiant;
  const premierAcces = body.premier_acces === true;
  return {
    ok: true,
    known: { identifiant, nom, sel: body.sel_hex, aMotDePasse: body.a_mot_de_passe === true, premierAcces, code },
    info: premierAcces
      ? `Invitation validée pour ${nom}. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.`
      : `Invitation validée pour ${nom}. Saisissez vos identifiants.`,
  };
}

export type SignInOutcome =
  | { ok: true; answer: SignInAnswer }
  | { ok: false; message: string; known?: KnownAccount };

/** The first-access checks, in order; null when the new secrets are acceptable. */
export function firstAccessProblem(fields: SignInFields, known: KnownAccount): string | null {
  if (fields.nouveauMdp.length < 6) return 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.';
  if (fields.nouveauMdp !== fields.nouveauMdpConfirm) return 'La confirmation du nouveau mot de passe ne correspond pas.';
  if (known.aMotDePasse && fields.nouveauMdp === fields.motDePasse) {
    return 'Choisissez un mot de passe différent du mot de passe initial.';
  }
  if (!SIX_DIGITS.test(fields.nouveauPin)) return 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.';
  if (fields.nouveauPin !== fields.nouveauPinConfirm) return 'La confirmation du nouveau PIN ne correspond pas.';
  if (fields.nouveauPin === fields.pin) return 'Choisissez un PIN personnel différent du PIN initial.';
  return null;
}

/** Derives every hash at once (each in its own worker where WebCrypto is missing), counting those done. */
async function deriveAll(jobs: ReadonlyArray<[string, string]>, progress: Progress): Promise<string[]> {
  let done = 0;
  progress(0, jobs.length);
  const started = performance.now();
  const hashes = await Promise.all(
    jobs.map(async ([secret, salt]) => {
      const hash = await deriveSecretHash(secret, salt);
      progress(++done, jobs.length);
      return hash;
    }),
  );
  phaseEnded('kuvela-empreintes-connexion', started);
  return hashes;
}

export async function buildSignInBody(
  fields: SignInFields,
  known: KnownAccount,
  progress: Progress,
): Promise<JsonObject> {
  const withPassword = known.aMotDePasse;
  const renew = known.premierAcces && SIX_DIGITS.test(fields.nouveauPin);
  const newSalt = renew ? randomHex(16) : '';
  const renewPassword = renew && fields.nouveauMdp.length >= 6;
  const jobs: Array<[string, string]> = [[fields.pin, known.sel]];
  if (withPassword) jobs.push([fields.motDePasse, known.sel]);
  if (renew) jobs.push([fields.nouveauPin, newSalt]);
  if (renewPassword) jobs.push([fields.nouveauMdp, newSalt]);
  const hashes = await deriveAll(jobs, progress);
  let next = 1;
  const passwordHash = withPassword ? hashes[next++]! : '';
  const newPinHash = renew ? hashes[next++]! : '';
  const newPasswordHash = renewPassword ? hashes[next++]! : '';
  return {
    identifiant: fields.identifiant.trim().toLowerCase(),
    pin_hash_hex: hashes[0],
    mot_de_passe_hash_hex: passwordHash,
    code_invite: known.code,
    nouveau_sel_hex: newSalt,
    nouveau_pin_hash_hex: newPinHash,
    nouveau_mdp_hash_hex: newPasswordHash,
    device_label: deviceLabel(),
  };
}

/** Signing in, first failing test wins; the known account may come back completed by the salt request. */
export async function signIn(
  fields: SignInFields,
  knownBefore: KnownAccount | null,
  progress: Progress,
): Promise<SignInOutcome> {
  const identifiant = fields.identifiant.trim().toLowerCase();
  if (!identifiant) return { ok: false, message: 'Saisissez votre identifiant collaborateur.' };
  if (!SIX_DIGITS.test(fields.pin)) return { ok: false, message: 'Saisissez votre code PIN à 6 chiffres.' };
  let known = knownBefore;
  if (!known) {
    const answer = await fetchSalt(identifiant);
    if (!answer) return { ok: false, message: COMMUNICATION };
    const body = answer.body;
    if (body.ok !== true || typeof body.sel_hex !== 'string') {
      return { ok: false, message: text(body.erreur) || "Compte collaborateur introuvable sur l'appareil maître." };
    }
    known = {
      identifiant,
      nom: '',
      sel: body.sel_hex,
      aMotDePasse: body.a_mot_de_passe === true,
      premierAcces: body.premier_acces === true,
      code: '',
    };
    if (known.premierAcces && (!fields.nouveauMdp || !fields.nouveauPin)) {
      return {
        ok: false,
        known,
        message:
          'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.',
      };
    }
  }
  const refuse = (message: string): SignInOutcome => ({ ok: false, message, known: known! });
  if (known.aMotDePasse && !fields.motDePasse) return refuse('Saisissez votre mot de passe.');
  if (known.premierAcces) {
    const problem = firstAccessProblem(fields, known);
    if (problem) return refuse(problem);
  }
  const answer = await signInRequest(await buildSignInBody(fields, known, progress));
  if (!answer) return refuse(COMMUNICATION);
  const body = answer.body;
  const compte = body.compte;
  if (body.ok !== true || !text(body.token) || !compte || typeof compte !== 'object') {
    return refuse(text(body.erreur) || "Connexion refusée par l'appareil maître.");
  }
  return {
    ok: true,
    answer: {
      token: text(body.token),
      compte: compte as JsonObject,
      structure: body.structure && typeof body.structure === 'object' ? (body.structure as JsonObject) : undefined,
      revision: typeof body.revision === 'number' ? body.revision : undefined,
    },
  };
}
