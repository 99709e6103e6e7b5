import { afterEach, describe, expect, it, vi } from 'vitest';
import { base64UrlToBytes } from './base64Url';
import { applicationSlug, manifestEndpoints, PUBLIC_KEYS_BASE64URL, trustedPublicKeys } from './config';
import { OTHER_APPLICATION, OTHER_PLATFORM, signedText, verifyManifest, type UpdateManifest } from './manifest';
import { bytesToBase64Url, makeTestKey, signatureOf, signedManifest } from './testSupport';
import { compareVersions } from './versions';

describe('compareVersions', () => {
  it.each([
    ['2.2.0', '2.1.0', 1],
    ['2.1.0', '2.2.0', -1],
    ['v2.1.0', '2.1.0', 0],
    ['V2.1.0', '2.1.0', 0],
    ['2.10.0', '2.9.9', 1],
    ['2.1', '2.1.0', 0],
    ['2.1.0.9', '2.1.0', 0],
    ['', '0.0.0', 0],
    ['3', '2.99.99', 1],
    ['2.1.0-beta', '2.1.0', 0],
    ['2.x.1', '2.0.1', 0],
    ['2.1.7rc', '2.1.6', 1],
  ])('%s against %s gives %i', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });
});

describe('base64UrlToBytes', () => {
  it.each([
    ['AQID', [1, 2, 3]],
    ['-_8', [251, 255]],
    ['-_8=', [251, 255]],
    ['', []],
    ['AA', [0]],
  ])('%s decodes', (text, bytes) => {
    expect(Array.from(base64UrlToBytes(text)!)).toEqual(bytes);
  });

  it.each(['A', 'AQ*D', 'AQID====A', 'é'])('%s cannot be decoded', (text) => {
    expect(base64UrlToBytes(text)).toBeUndefined();
  });

  it('decodes both configured public keys to 32 bytes', () => {
    expect(PUBLIC_KEYS_BASE64URL.map((key) => base64UrlToBytes(key)?.length)).toEqual([32, 32]);
  });
});

describe('slug and endpoints', () => {
  it.each([
    ['com.kuvela.centre_soins', 'centre-soins'],
    ['COM.KUVELA.Centre  Soins!!Pro', 'centre-soins-pro'],
    ['org.autre.app', 'org-autre-app'],
  ])('%s gives the slug %s', (id, slug) => {
    expect(applicationSlug(id)).toBe(slug);
  });

  it('builds both addresses with their query', () => {
    expect(manifestEndpoints('https://www.kuvela.example', 'linux')).toEqual([
      'https://www.kuvela.example/wp-json/kuvela/v2/update/manifest?app=centre-soins&current=2.1.0&platform=linux',
      'https://www.kuvela.example/index.php?rest_route=/kuvela/v2/update/manifest&app=centre-soins&current=2.1.0&platform=linux',
    ]);
  });
});

describe('signed text', () => {
  it.each<[Partial<UpdateManifest>, string]>([
    [
      { slug: 'centre-soins', latest_version: '2.2.0', version_code: 220, sha256_binaire: ` ${'AB'.repeat(32)} ` },
      `centre-soins|2.2.0|220|${'ab'.repeat(32)}`,
    ],
    [{}, 'undefined|undefined|0|'],
    [{ version_code: 0 }, 'undefined|undefined|0|'],
    [{ version_code: 'deux' }, 'undefined|undefined|NaN|'],
    [{ version_code: '0220' }, 'undefined|undefined|220|'],
  ])('of %o is %s', (manifest, text) => {
    expect(signedText(manifest)).toBe(text);
  });
});

describe('verifyManifest', () => {
  const key = makeTestKey();
  const other = makeTestKey();
  const installer = new TextEncoder().encode('paquet');
  const good = signedManifest(key, installer);
  const keys = [key.publicBase64Url];

  it('accepts a manifest signed by a configured key, upper-case digest with spaces included', () => {
    const spaced = signedManifest(key, installer);
    spaced.sha256_binaire = ` ${String(spaced.sha256_binaire).toUpperCase()} `;
    expect(verifyManifest(good, keys)).toEqual({ valide: true });
    expect(verifyManifest(spaced, keys)).toEqual({ valide: true });
  });

  it('accepts a signature that only the second key verifies', () => {
    expect(verifyManifest(good, [other.publicBase64Url, key.publicBase64Url])).toEqual({ valide: true });
    expect(verifyManifest(good, ['trop-court', key.publicBase64Url])).toEqual({ valide: true });
  });

  it('refuses by default what only a test key signed', () => {
    expect(verifyManifest(good).valide).toBe(false);
  });

  const shortSignature = bytesToBase64Url(base64UrlToBytes(String(good.signature_ed25519_v2))!.subarray(0, 63));
  const refusals: [string, Partial<UpdateManifest>, string][] = [
    ['not certified', { statut_certification: 'CERTIFIEE_99_POURCENT' }, "Cette version n'est pas encore certifiée à 100 % par KUVELA."],
    ['certification absent', { statut_certification: undefined }, "Cette version n'est pas encore certifiée à 100 % par KUVELA."],
    ['digest absent', { sha256_binaire: undefined }, 'Empreinte de sécurité SHA-256 absente ou invalide.'],
    ['digest of 63 digits', { sha256_binaire: 'a'.repeat(63) }, 'Empreinte de sécurité SHA-256 absente ou invalide.'],
    ['digest not hexadecimal', { sha256_binaire: 'g'.repeat(64) }, 'Empreinte de sécurité SHA-256 absente ou invalide.'],
    ['signature absent', { signature_ed25519_v2: undefined }, 'Signature numérique Ed25519 absente ou tronquée.'],
    ['signature of 63 bytes', { signature_ed25519_v2: shortSignature }, 'Signature numérique Ed25519 absente ou tronquée.'],
    ['signature not Base64url', { signature_ed25519_v2: '*'.repeat(86) }, 'Signature numérique Ed25519 absente ou tronquée.'],
    ['another version_code', { version_code: 221 }, 'Signature numérique Ed25519 refusée par votre application.'],
    ['another version', { latest_version: '9.9.9' }, 'Signature numérique Ed25519 refusée par votre application.'],
    ['another digest', { sha256_binaire: 'b'.repeat(64) }, 'Signature numérique Ed25519 refusée par votre application.'],
    ['signed by another key', { signature_ed25519_v2: signatureOf(good, other) }, 'Signature numérique Ed25519 refusée par votre application.'],
  ];
  it.each(refusals)('refuses: %s', (_name, change, reason) => {
    expect(verifyManifest({ ...good, ...change }, keys)).toEqual({ valide: false, raison: reason });
  });

  // The publisher signs all its products with the same keys.
  it.each<[string, Partial<UpdateManifest>, string, string]>([
    ["another product's manifest", { slug: 'pharmacie-pro' }, 'android', OTHER_APPLICATION],
    ['no product named', { slug: undefined }, 'android', OTHER_APPLICATION],
    ["the Windows build's manifest on the Linux build", { platform: 'windows' }, 'linux', OTHER_PLATFORM],
    ["the Linux build's manifest in a browser", { platform: 'linux' }, 'android', OTHER_PLATFORM],
    ['no platform named', { platform: undefined }, 'linux', OTHER_PLATFORM],
  ])('refuses a genuinely signed manifest: %s', (_name, fields, installs, reason) => {
    const manifest = signedManifest(key, installer, fields);
    expect(verifyManifest(manifest, keys, installs)).toEqual({ valide: false, raison: reason });
    expect(verifyManifest(signedManifest(key, installer, { platform: installs }), keys, installs)).toEqual({ valide: true });
  });
});

describe('trusted keys', () => {
  const scope = globalThis as Record<string, unknown>;
  const key = makeTestKey();
  // Signed for what the page installs once the host, if any, is in place.
  const manifest = () => signedManifest(key, new TextEncoder().encode('paquet'));
  const define = (name: string, value: unknown) => Object.defineProperty(scope, name, { value, configurable: true });
  afterEach(() => {
    vi.restoreAllMocks();
    delete scope.__KUVELA_INTERNALS__;
    delete scope.__KUVELA_AUTOMATION_UPDATE_KEYS__;
  });

  it('takes test keys from the frozen object the host sets under automation', () => {
    define('__KUVELA_INTERNALS__', Object.freeze({ invoke: () => null, updateKeys: Object.freeze([key.publicBase64Url, 42]) }));
    expect(trustedPublicKeys()).toEqual([...PUBLIC_KEYS_BASE64URL, key.publicBase64Url]);
    expect(verifyManifest(manifest())).toEqual({ valide: true });
  });

  it.each<[string, () => void]>([
    ['a global a page script sets, even under WebDriver', () => {
      vi.spyOn(navigator, 'webdriver', 'get').mockReturnValue(true);
      scope.__KUVELA_AUTOMATION_UPDATE_KEYS__ = [key.publicBase64Url];
    }],
    ['keys added to an internal object that is not frozen', () => {
      define('__KUVELA_INTERNALS__', { invoke: () => null, updateKeys: Object.freeze([key.publicBase64Url]) });
    }],
    ['a key list that is not frozen', () => {
      define('__KUVELA_INTERNALS__', Object.freeze({ invoke: () => null, updateKeys: [key.publicBase64Url] }));
    }],
  ])('trusts no key from %s', (_name, offer) => {
    offer();
    expect(trustedPublicKeys()).toEqual(PUBLIC_KEYS_BASE64URL);
    expect(verifyManifest(manifest()).raison).toBe('Signature numérique Ed25519 refusée par votre application.');
  });
});
