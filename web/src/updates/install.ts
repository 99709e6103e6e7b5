import { bytesToBase64, downloadAndLaunchInstaller, platformKind, saveLocalFile } from '../bridge';
import { sha256 } from '@noble/hashes/sha2.js';
import { appendAuditEntry, bytesToHex } from '../core';
import { createPreventiveBackup } from './backup';
import { applicationSlug, trustedPublicKeys } from './config';
import { manifestDigest, verifyManifest, type UpdateManifest } from './manifest';

export interface InstallResult {
  ok: boolean;
  cheminLocal?: string;
  message: string;
}

/** Percentage, megabytes received, megabytes in total, step text. */
export type ProgressReport = (percent: number, receivedMb: number, totalMb: number, step: string) => void;

export interface InstallOptions {
  publicKeys?: readonly string[];
}

const MEGABYTE = 1048576;
const BROWSER_CUT =
  'Le téléchargement a été coupé avant la fin. Vos données sont intactes : appuyez sur Réessayer.';

function extensionFor(platform: unknown): string {
  if (platform === 'windows') return 'exe';
  if (platform === 'linux') return 'deb';
  return 'apk';
}

const MIME_TYPES: Record<string, string> = {
  exe: 'application/octet-stream',
  deb: 'application/vnd.debian.binary-package',
  apk: 'application/vnd.android.package-archive',
};

/** The manifest's file name, else "KUVELA_{slug}_v{version}.{extension}". */
export function installerName(manifest: UpdateManifest): string {
  if (typeof manifest.filename === 'string' && manifest.filename) return manifest.filename;
  return `KUVELA_${applicationSlug()}_v${manifest.latest_version}.${extensionFor(manifest.platform)}`;
}

function megabytes(bytes: number): number {
  return Math.round((bytes / MEGABYTE) * 100) / 100;
}

async function installThroughHost(
  manifest: UpdateManifest,
  digest: string,
  utilisateur: string,
  report: ProgressReport,
): Promise<InstallResult> {
  report(5, 0, 0, 'Téléchargement sécurisé de la mise à jour…');
  const answer = await downloadAndLaunchInstaller({
    url: String(manifest.download_url ?? ''),
    nomFichier: installerName(manifest),
    sha256Attendu: digest,
    onProgression: (p, received, total) => report(p, received, total, `Téléchargement en cours (${p} %)…`),
  });
  if (answer.ok) {
    // The installer already runs: a journal failure must not report the installation as failed.
    await appendAuditEntry(utilisateur, 'INSTALLATION_MAJ_VERIFIEE', String(manifest.latest_version), digest.slice(0, 16)).catch(
      () => undefined,
    );
  }
  return { ok: answer.ok, cheminLocal: answer.chemin, message: answer.message };
}

async function readWithProgress(response: Response, declared: number, report: ProgressReport): Promise<Uint8Array> {
  const chunks: Uint8Array[] = [];
  let received = 0;
  const reader = response.body!.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    received += value.length;
    const percent = declared > 0 ? Math.min(96, Math.round((received * 100) / declared)) : 60;
    const step = `Téléchargement : ${megabytes(received)} Mo${declared > 0 ? ` / ${megabytes(declared)} Mo` : ''}`;
    report(percent, megabytes(received), declared > 0 ? megabytes(declared) : 0, step);
  }
  const bytes = new Uint8Array(received);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.length;
  }
  return bytes;
}

async function installInBrowser(
  manifest: UpdateManifest,
  digest: string,
  utilisateur: string,
  report: ProgressReport,
): Promise<InstallResult> {
  try {
    const response = await fetch(String(manifest.download_url ?? ''));
    if (!response.ok || !response.body) {
      return {
        ok: false,
        message: `Le téléchargement a été interrompu (code ${response.status}). Appuyez sur Réessayer.`,
      };
    }
    const declared = Number(response.headers.get('Content-Length')) || Number(manifest.size_bytes) || 0;
    const bytes = await readWithProgress(response, declared, report);
    report(98, megabytes(bytes.length), megabytes(bytes.length), "Contrôle d'intégrité SHA-256 et signature…");
    const computed = bytesToHex(sha256(bytes));
    if (computed !== digest) {
      return {
        ok: false,
        message:
          'Contrôle de sécurité refusé : le fichier reçu a été endommagé sur le réseau et a été supprimé. Vos données sont intactes.',
      };
    }
    const name = installerName(manifest);
    const extension = name.split('.').pop()!.toLowerCase();
    const saved = await saveLocalFile(name, MIME_TYPES[extension] ?? MIME_TYPES.exe!, bytesToBase64(bytes), true);
    report(100, megabytes(bytes.length), megabytes(bytes.length), 'Mise à jour vérifiée prête.');
    if (!saved.ok) return { ok: false, cheminLocal: saved.chemin, message: saved.message };
    await appendAuditEntry(utilisateur, 'TELECHARGEMENT_MAJ_VERIFIEE', String(manifest.latest_version), computed.slice(0, 16));
    return {
      ok: true,
      cheminLocal: saved.chemin,
      message: `Fichier de mise à jour v${manifest.latest_version} vérifié (SHA-256 conforme) et enregistré. Ouvrez-le pour terminer l'installation sans perdre vos données.`,
    };
  } catch {
    return { ok: false, message: BROWSER_CUT };
  }
}

/**
 * Installs a verified manifest's installer after a preventive copy of the
 * records; never throws. The records themselves are never modified.
 */
export async function installUpdate(
  manifeste: UpdateManifest,
  utilisateur = 'proprietaire',
  onProgression: ProgressReport = () => undefined,
  options: InstallOptions = {},
): Promise<InstallResult> {
  const verdict = verifyManifest(manifeste, options.publicKeys ?? trustedPublicKeys());
  if (!verdict.valide) return { ok: false, message: verdict.raison ?? 'Signature du manifeste invalide.' };
  onProgression(2, 0, 0, 'Copie préventive locale de vos données avant la mise à jour…');
  const backup = await createPreventiveBackup(utilisateur);
  if (!backup.ok) return { ok: false, message: backup.message };
  const digest = manifestDigest(manifeste);
  try {
    if (platformKind() === 'windows') return await installThroughHost(manifeste, digest, utilisateur, onProgression);
    return await installInBrowser(manifeste, digest, utilisateur, onProgression);
  } catch {
    return { ok: false, message: BROWSER_CUT };
  }
}
