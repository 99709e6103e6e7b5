import { fetchManifestViaHost } from '../bridge';
import { writeKey } from '../app';
import { CURRENT_VERSION, manifestEndpoints, PUBLISHER_ORIGIN, trustedPublicKeys } from './config';
import { verifyManifest, type UpdateManifest } from './manifest';
import { LAST_CHECK_KEY } from './storageKeys';
import { compareVersions } from './versions';

export interface UpdateCheckResult {
  ok: boolean;
  miseAJourDisponible: boolean;
  versionActuelle: string;
  derniereVersion: string;
  manifeste?: UpdateManifest;
  message: string;
}

export interface CheckOptions {
  /** Where the publisher's endpoints are reached (tests: a loopback server). */
  origin?: string;
  publicKeys?: readonly string[];
  /** Bound of the page's own request. */
  timeoutMs?: number;
}

export const REQUEST_TIMEOUT_MS = 12000;
export const NO_CONNECTION =
  'Connexion Internet indisponible pour le moment. Vous pouvez continuer à travailler normalement sans Internet et réessayer plus tard.';
const DATA_KEPT = "Toutes vos fiches, vos réglages et vos comptes seront conservés à l'identique.";

interface RawAnswer {
  status: number;
  body: string;
}

async function pageRequest(url: string, timeoutMs: number): Promise<RawAnswer> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), timeoutMs);
  try {
    const response = await fetch(url, { headers: { Accept: 'application/json' }, signal: abort.signal });
    return { status: response.status, body: await response.text() };
  } finally {
    clearTimeout(timer);
  }
}

/** The host's transfer tool first; the page's own request when the host obtained no answer. */
async function requestManifest(url: string, timeoutMs: number): Promise<RawAnswer> {
  const viaHost = await fetchManifestViaHost(url);
  if (viaHost && viaHost.status > 0) return viaHost;
  return pageRequest(url, timeoutMs);
}

function readManifest(answer: RawAnswer): UpdateManifest | undefined {
  if (answer.status < 200 || answer.status > 299 || answer.body.trim() === '') return undefined;
  const parsed: unknown = JSON.parse(answer.body);
  return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as UpdateManifest) : {};
}

function decide(manifest: UpdateManifest, publicKeys: readonly string[]): UpdateCheckResult {
  const base = { versionActuelle: CURRENT_VERSION };
  const latest = manifest.latest_version;
  if (!manifest.ok || !latest) {
    const message =
      typeof manifest.message === 'string' && manifest.message
        ? manifest.message
        : `Vous utilisez déjà la dernière version certifiée (${CURRENT_VERSION}).`;
    return { ...base, ok: true, miseAJourDisponible: false, derniereVersion: CURRENT_VERSION, message };
  }
  if (compareVersions(String(latest), CURRENT_VERSION) !== 1) {
    return {
      ...base,
      ok: true,
      miseAJourDisponible: false,
      derniereVersion: String(latest),
      manifeste: manifest,
      message: `Votre application est à jour (version ${CURRENT_VERSION}). Vos données restent 100 % hors ligne.`,
    };
  }
  const verdict = verifyManifest(manifest, publicKeys);
  if (!verdict.valide) {
    return {
      ...base,
      ok: false,
      miseAJourDisponible: false,
      derniereVersion: CURRENT_VERSION,
      message: verdict.raison ?? 'Mise à jour refusée par le contrôle de sécurité.',
    };
  }
  return {
    ...base,
    ok: true,
    miseAJourDisponible: true,
    derniereVersion: String(latest),
    manifeste: manifest,
    message: `Nouvelle version ${latest} disponible et vérifiée. ${DATA_KEPT}`,
  };
}

/** Asks the publisher for its manifest; never throws. Runs only when the user asks. */
export async function checkForUpdate(options: CheckOptions = {}): Promise<UpdateCheckResult> {
  const publicKeys = options.publicKeys ?? trustedPublicKeys();
  const timeoutMs = options.timeoutMs ?? REQUEST_TIMEOUT_MS;
  for (const url of manifestEndpoints(options.origin ?? PUBLISHER_ORIGIN)) {
    try {
      const manifest = readManifest(await requestManifest(url, timeoutMs));
      if (!manifest) continue;
      writeKey(LAST_CHECK_KEY, String(Date.now()));
      return decide(manifest, publicKeys);
    } catch {
      // This address gave nothing usable: the next one may.
    }
  }
  return {
    ok: false,
    miseAJourDisponible: false,
    versionActuelle: CURRENT_VERSION,
    derniereVersion: CURRENT_VERSION,
    message: NO_CONNECTION,
  };
}
