// Wrappers of the update and Wi-Fi host commands. Each resolves its host at
// call time and turns the host's JSON text answer into a plain object.

import { errorText, findDesktopHost } from './host';
import { SYSTEM_TEXTS } from './system';
import { regroupedPieces } from './textPieces';

export interface ManifestAnswer {
  status: number;
  body: string;
  error: string;
}

export interface InstallerResult {
  ok: boolean;
  lancee: boolean;
  chemin: string;
  message: string;
}

export interface InstallerRequest {
  url: string;
  nomFichier: string;
  sha256Attendu: string;
  onProgression?: (percent: number, receivedMb: number, totalMb: number) => void;
}

export interface WifiStatus {
  actif: boolean;
  ip: string;
  port: number;
  url_base: string;
  sessions: Record<string, unknown>[];
  revision: number;
}

export interface SnapshotPushResult {
  ok: boolean;
  revision: number;
  /** The server state that took the snapshot; a partial snapshot names it. */
  etat?: string;
}

export interface PullResult {
  mutations: Record<string, unknown>[];
  sessions: Record<string, unknown>[];
  revision: number;
  comptes_maj?: Record<string, unknown>[] | null;
  invitations_maj?: Record<string, unknown>[] | null;
}

export const DEFAULT_WIFI_PORT = 47820;

const INSTALLER_LAUNCHED = SYSTEM_TEXTS.installerLaunched;

export function defaultWifiStatus(urlBase = ''): WifiStatus {
  return { actif: false, ip: '127.0.0.1', port: DEFAULT_WIFI_PORT, url_base: urlBase, sessions: [], revision: 0 };
}

function parseAnswer<T>(answer: unknown): T {
  return JSON.parse(String(answer)) as T;
}

function textOrEmpty(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The manifest through the host's transfer tool; null when there is no host. */
export async function fetchManifestViaHost(url: string): Promise<ManifestAnswer | null> {
  const host = findDesktopHost();
  if (!host) return null;
  try {
    const parsed = parseAnswer<Record<string, unknown>>(await host.invoke('verifier_manifeste_maj_http', { url }));
    const status = parsed.status === undefined ? 0 : Number(parsed.status);
    return {
      status: Number.isFinite(status) ? status : 0,
      body: textOrEmpty(parsed.body),
      error: textOrEmpty(parsed.error),
    };
  } catch (error) {
    return { status: 0, body: '', error: errorText(error) };
  }
}

export async function downloadAndLaunchInstaller(request: InstallerRequest): Promise<InstallerResult> {
  const host = findDesktopHost();
  if (!host) return { ok: false, lancee: false, chemin: '', message: 'Support natif indisponible.' };
  try {
    request.onProgression?.(20, 0, 0);
    const parsed = parseAnswer<Record<string, unknown>>(
      await host.invoke('telecharger_et_lancer_maj_exe', {
        url: request.url,
        nomFichier: request.nomFichier,
        sha256Attendu: request.sha256Attendu,
      }),
    );
    const ok = parsed.ok === true;
    if (ok) request.onProgression?.(100, 0, 0);
    const message = textOrEmpty(parsed.message) || (ok ? INSTALLER_LAUNCHED : '');
    return { ok, lancee: ok, chemin: textOrEmpty(parsed.path), message };
  } catch (error) {
    return { ok: false, lancee: false, chemin: '', message: SYSTEM_TEXTS.updateFailed + errorText(error) };
  }
}

/** Starts the local Wi-Fi server; a rejection reaches the caller. */
export async function startWifiServer(snapshotJson: string, port = DEFAULT_WIFI_PORT): Promise<WifiStatus> {
  const host = findDesktopHost();
  if (!host) return defaultWifiStatus(window.location.origin);
  return parseAnswer<WifiStatus>(await host.invoke('demarrer_serveur_wifi', { port, snapshotJson }));
}

export async function stopWifiServer(): Promise<{ ok: true }> {
  const host = findDesktopHost();
  if (host) await host.invoke('arreter_serveur_wifi', {});
  return { ok: true };
}

/** Never fails: any failure gives the stopped default status. */
export async function wifiServerStatus(): Promise<WifiStatus> {
  const host = findDesktopHost();
  if (!host) return defaultWifiStatus();
  try {
    return parseAnswer<WifiStatus>(await host.invoke('etat_serveur_wifi', {}));
  } catch {
    return defaultWifiStatus();
  }
}

/** Snapshot text per bridge message: one of a few hundred kilobytes holds neither the page nor the window. */
export const SNAPSHOT_PIECE_CHARS = 256 * 1024;

/**
 * Publishes the snapshot, given whole or as the parts of its text. A busy centre's snapshot
 * is megabytes of text: it goes in numbered pieces, the page's other work running between
 * them, and the server takes it only once whole.
 */
export async function pushWifiSnapshot(snapshot: string | readonly string[]): Promise<SnapshotPushResult> {
  const host = findDesktopHost();
  if (!host) return { ok: false, revision: 0 };
  const parts = typeof snapshot === 'string' ? [snapshot] : snapshot;
  const pieces = [...regroupedPieces(parts, SNAPSHOT_PIECE_CHARS)];
  if (pieces.length <= 1) {
    return parseAnswer<SnapshotPushResult>(await host.invoke('maj_snapshot_wifi', { snapshotJson: pieces[0] ?? '' }));
  }
  const jeton = String(await host.invoke('maj_snapshot_wifi_debuter', {}));
  for (const [rang, morceau] of pieces.entries()) {
    await host.invoke('maj_snapshot_wifi_ajouter', { jeton, rang, morceau });
  }
  return parseAnswer<SnapshotPushResult>(await host.invoke('maj_snapshot_wifi_terminer', { jeton }));
}

export async function pullWifiMutations(): Promise<PullResult> {
  const host = findDesktopHost();
  if (!host) return { mutations: [], sessions: [], revision: 0 };
  return parseAnswer<PullResult>(await host.invoke('tirer_mutations_wifi', {}));
}

/**
 * The collaborators' changes as `pullWifiMutations` gives them, but the server keeps them
 * until `acknowledgeWifiMutations` names them: a page that ends before it has applied
 * them reads them again.
 */
export async function readWifiMutations(): Promise<PullResult> {
  const host = findDesktopHost();
  if (!host) return { mutations: [], sessions: [], revision: 0 };
  return parseAnswer<PullResult>(await host.invoke('lire_mutations_wifi', {}));
}

/** Lets the server forget the changes with these operation ids, once they are safe in the store. */
export async function acknowledgeWifiMutations(opUuids: readonly string[]): Promise<{ ok: boolean; restantes: number }> {
  const host = findDesktopHost();
  if (!host) return { ok: true, restantes: 0 };
  const ids = opUuids.filter((id) => id !== '');
  return parseAnswer(await host.invoke('acquitter_mutations_wifi', { opUuidsJson: JSON.stringify(ids) }));
}

export async function revokeWifiSession(token: string): Promise<{ ok: true }> {
  const host = findDesktopHost();
  if (host) await host.invoke('revoquer_session_wifi', { token });
  return { ok: true };
}
