// Fixed facts of the update check: versions, the publisher's endpoints, the
// keys that certify manifests, and what this build installs.

import publisherHosts from '../../../src/host/publisher_hosts.json';
import { hostUpdateKeys, platformKind } from '../bridge';
import { APPLICATION_PACKAGE_ID } from '../core';
import { APP_VERSION } from '../app';

export const CURRENT_VERSION = APP_VERSION;

/** Ed25519 public keys (32 bytes, Base64url) of the publisher, tried in this order. */
export const PUBLIC_KEYS_BASE64URL: readonly string[] = [
  'LFnm0Z6kzJNszzO9K92XsqSv8vZmZvYGlrqhB5VRitw',
  'eNvpAEoqBukHfqpFOxlChCtUpEsCLWKE3OXUYpy3eW4',
];

/** The keys a manifest's signature is checked against, in order: the publisher's, then a test publisher's that the host gives under automation. */
export function trustedPublicKeys(): readonly string[] {
  return [...PUBLIC_KEYS_BASE64URL, ...hostUpdateKeys()];
}

/** The publisher's web host, written with its "www." prefix. */
export const PUBLISHER_ORIGIN = `https://${(publisherHosts as string[])[0]}`;

/**
 * What the desktop build installs: this build is the Linux one, whose
 * installer is the application's own Debian package (a Windows build asks for
 * "windows" and installs an ".exe").
 */
export const DESKTOP_UPDATE_PLATFORM = 'linux';

const MANIFEST_PATHS = ['/wp-json/kuvela/v2/update/manifest', '/index.php?rest_route=/kuvela/v2/update/manifest'];

/** The package identifier without "com.kuvela.", every other run of characters one "-", lower case. */
export function applicationSlug(packageId: string = APPLICATION_PACKAGE_ID): string {
  return packageId
    .replace(/^com\.kuvela\./i, '')
    .replace(/[^A-Za-z0-9]+/g, '-')
    .toLowerCase();
}

/** The platform named to the endpoint: this build's desktop name with a host, else the mobile one. */
export function updatePlatform(): string {
  return platformKind() === 'windows' ? DESKTOP_UPDATE_PLATFORM : 'android';
}

/** Both manifest addresses, in the order they are tried. */
export function manifestEndpoints(origin: string = PUBLISHER_ORIGIN, platform: string = updatePlatform()): string[] {
  const query = [
    ['app', applicationSlug()],
    ['current', CURRENT_VERSION],
    ['platform', platform],
  ]
    .map(([key, value]) => `${key}=${encodeURIComponent(value!)}`)
    .join('&');
  return MANIFEST_PATHS.map((path) => `${origin}${path}${path.includes('?') ? '&' : '?'}${query}`);
}
