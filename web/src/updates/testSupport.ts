// Test helpers of the update check: the tests' own publisher key pairs and
// manifests signed with them.
import { getPublicKey, sign, utils } from '@noble/ed25519';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '../core';
import { updatePlatform } from './config';
import { signedText, type UpdateManifest } from './manifest';
// Loading the manifest module configures the synchronous hash signing needs.

export interface TestKey {
  secret: Uint8Array;
  publicBase64Url: string;
}

export function bytesToBase64Url(bytes: Uint8Array): string {
  return btoa(String.fromCharCode(...bytes))
    .replace(/\+/g, '-')
    .replace(/\//g, '_')
    .replace(/=+$/, '');
}

export function makeTestKey(): TestKey {
  const secret = utils.randomSecretKey();
  return { secret, publicBase64Url: bytesToBase64Url(getPublicKey(secret)) };
}

export function signatureOf(manifest: UpdateManifest, key: TestKey): string {
  return bytesToBase64Url(sign(new TextEncoder().encode(signedText(manifest)), key.secret));
}

/** A certified manifest for `installer`, signed with `key`, for what this page installs (with a desktop host or not). */
export function signedManifest(
  key: TestKey,
  installer: Uint8Array,
  fields: Partial<UpdateManifest> = {},
): UpdateManifest {
  const manifest: UpdateManifest = {
    ok: true,
    latest_version: '2.2.0',
    version_code: 220,
    slug: 'centre-soins',
    statut_certification: 'CERTIFIEE_100_POURCENT',
    sha256_binaire: bytesToHex(sha256(installer)),
    platform: updatePlatform(),
    download_url: 'https://www.kuvela.example/telechargements/kuvela_2.2.0_amd64.deb',
    size_bytes: installer.length,
    ...fields,
  };
  return { ...manifest, signature_ed25519_v2: signatureOf(manifest, key) };
}
