import { readKey, removeKey, writeKey } from '../app';

export const DRAFT_KEY = 'kuvela-assistant-draft-v1';

/** What the first-run assistant remembers across a closed window. The PIN never is. */
export interface AssistantDraft {
  etape: 1 | 2;
  identifiant: string;
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

export function assistantStart(): AssistantDraft {
  return {
    etape: 1,
    identifiant: 'proprietaire',
    nomOrganisme: '',
    paysCode: 'CG',
    villeSignature: 'Brazzaville',
    signataireNom: '',
    signataireFonction: 'Le Directeur',
  };
}

const TEXT_FIELDS = ['identifiant', 'nomOrganisme', 'paysCode', 'villeSignature', 'signataireNom', 'signataireFonction'] as const;

/** Each field is taken only when it has the right kind; anything unreadable gives the start values. */
export function parseDraft(text: string | null): AssistantDraft {
  const draft = assistantStart();
  if (text === null) return draft;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return draft;
  }
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return draft;
  const r = raw as Record<string, unknown>;
  if (typeof r.etape === 'number') draft.etape = r.etape === 2 ? 2 : 1;
  for (const key of TEXT_FIELDS) {
    const value = r[key];
    if (typeof value === 'string') draft[key] = value;
  }
  return draft;
}

export function loadDraft(): AssistantDraft {
  return parseDraft(readKey(DRAFT_KEY));
}

export function saveDraft(draft: AssistantDraft): void {
  const { etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction } = draft;
  writeKey(
    DRAFT_KEY,
    JSON.stringify({ etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction }),
  );
}

export function clearDraft(): void {
  removeKey(DRAFT_KEY);
}

export type AssistantCheck = { ok: true } | { ok: false; message: string };

export function checkOwnerInput(identifiant: string, pin: string): AssistantCheck {
  if (!identifiant.trim()) return { ok: false, message: "L'identifiant Propriétaire est obligatoire." };
  if (!/^\d{6}$/.test(pin)) return { ok: false, message: 'Le code PIN doit comporter exactement 6 chiffres.' };
  return { ok: true };
}
