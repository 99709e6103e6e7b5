import { hashes, verify } from '@noble/ed25519';
import { sha512 } from '@noble/hashes/sha2.js';
import { base64UrlToBytes } from './base64Url';
import { applicationSlug, trustedPublicKeys, updatePlatform } from './config';

// Synchronous SHA-512 works on every page, with or without WebCrypto.
hashes.sha512 = sha512;

/** The publisher's answer describing its latest certified version. */
export interface UpdateManifest {
  ok?: boolean;
  message?: string;
  latest_version?: string;
  version_code?: number | string;
  slug?: string;
  statut_certification?: string;
  sha256_binaire?: string;
  signature_ed25519_v2?: string;
  platform?: string;
  filename?: string;
  download_url?: string;
  size_bytes?: number;
  [field: string]: unknown;
}

export interface ManifestVerdict {
  valide: boolean;
  raison?: string;
}

const CERTIFIED = 'CERTIFIEE_100_POURCENT';
const SIGNATURE_BYTES = 64;
const PUBLIC_KEY_BYTES = 32;

/** `sha256_binaire` trimmed and lower-cased; absent counts as empty. */
export function manifestDigest(manifest: UpdateManifest): string {
  return String(manifest.sha256_binaire ?? '')
    .trim()
    .toLowerCase();
}

/** "slug|latest_version|version_code|digest", as the publisher signs it. */
export function signedText(manifest: UpdateManifest): string {
  const code = manifest.version_code ? Number(manifest.version_code) : 0;
  return [String(manifest.slug), String(manifest.latest_version), String(code), manifestDigest(manifest)].join('|');
}

function verifiesWith(keyText: string, signature: Uint8Array, message: Uint8Array): boolean {
  const key = base64UrlToBytes(keyText);
  if (!key || key.length !== PUBLIC_KEY_BYTES) return false;
  try {
    return verify(signature, message, key, { zip215: false });
  } catch {
    return false;
  }
}

export const OTHER_APPLICATION = 'Ce manifeste concerne une autre application : mise à jour refusée.';
export const OTHER_PLATFORM = 'Ce manifeste concerne une autre plateforme que cette installation : mise à jour refusée.';

/**
 * Accepts only a certified manifest with a well-formed digest signed by one
 * of `publicKeys`, for this application and for `platform` (what this build
 * installs). The publisher signs every product with the same keys: a genuine
 * manifest of another product, or of another platform, is no update here.
 */
export function verifyManifest(
  manifest: UpdateManifest,
  publicKeys: readonly string[] = trustedPublicKeys(),
  platform: string = updatePlatform(),
): ManifestVerdict {
  if (manifest.statut_certification !== CERTIFIED) {
    return { valide: false, raison: "Cette version n'est pas encore certifiée à 100 % par KUVELA." };
  }
  if (!/^[0-9a-f]{64}$/.test(manifestDigest(manifest))) {
    return { valide: false, raison: 'Empreinte de sécurité SHA-256 absente ou invalide.' };
  }
  const signature = base64UrlToBytes(String(manifest.signature_ed25519_v2 ?? '').trim());
  if (!signature || signature.length !== SIGNATURE_BYTES) {
    return { valide: false, raison: 'Signature numérique Ed25519 absente ou tronquée.' };
  }
  const message = new TextEncoder().encode(signedText(manifest));
  if (!publicKeys.some((key) => verifiesWith(key, signature, message))) {
    return { valide: false, raison: 'Signature numérique Ed25519 refusée par votre application.' };
  }
  if (manifest.slug !== applicationSlug()) return { valide: false, raison: OTHER_APPLICATION };
  if (manifest.platform !== platform) return { valide: false, raison: OTHER_PLATFORM };
  return { valide: true };
}
