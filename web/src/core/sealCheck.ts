import { sha256Hex } from './crypto';

/** The text an audit entry's seal covers: its six chained fields joined by "|". */
export interface SealedText {
  hash_precedent: string;
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
}

export function sealedText(entry: SealedText): string {
  return `${entry.hash_precedent}|${entry.horodatage}|${entry.utilisateur}|${entry.action}|${entry.cible}|${entry.details}`;
}

/** A batch of seals to check: the sealed texts and the seals stored with them. */
export interface SealBatch {
  texts: string[];
  seals: string[];
}

/** Positions in the batch whose stored seal is not the SHA-256 of its text. */
export function brokenSealPositions({ texts, seals }: SealBatch): number[] {
  const broken: number[] = [];
  for (let i = 0; i < texts.length; i++) {
    if (sha256Hex(texts[i]!) !== seals[i]) broken.push(i);
  }
  return broken;
}
