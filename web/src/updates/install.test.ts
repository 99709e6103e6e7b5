import 'fake-indexeddb/auto';
import { sha256 } from '@noble/hashes/sha2.js';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { bytesToHex, getDatabase, META_STORE, writeRecord, writeSetting } from '../core';
import { journalEntries, resetDatabase } from '../core/testSupport';
import { PREVENTIVE_BACKUP_KEY, createPreventiveBackup, type PreventiveBackup } from './backup';
import { installerName, installUpdate } from './install';
import { answer, startLoopbackServer, type LoopbackServer } from './loopbackServer';
import { makeTestKey, signedManifest } from './testSupport';

const key = makeTestKey();
const keys = [key.publicBase64Url];
const installer = Uint8Array.from({ length: 3000 }, (_, i) => (i * 31) % 256);
const digest = bytesToHex(sha256(installer));
const scope = globalThis as Record<string, unknown>;

async function storedBackup(): Promise<PreventiveBackup | undefined> {
  const db = await getDatabase();
  return ((await db.get(META_STORE, PREVENTIVE_BACKUP_KEY)) as { valeur?: PreventiveBackup } | undefined)?.valeur;
}

async function actions(): Promise<string[]> {
  return (await journalEntries()).map((e) => `${e.action} ${e.cible} ${e.details}`);
}

interface HostCall {
  command: string;
  args: Record<string, string>;
}

/** The desktop host's command, answering as given. */
function desktopHost(reply: (call: HostCall) => unknown): HostCall[] {
  const calls: HostCall[] = [];
  scope.__KUVELA__ = {
    core: {
      invoke: async (command: string, args: Record<string, string>) => {
        calls.push({ command, args });
        return reply({ command, args });
      },
    },
  };
  return calls;
}

beforeEach(async () => {
  await resetDatabase();
  await writeRecord('consultations_soins', { patient_nom: 'Awa' }, 'proprietaire');
  await writeRecord('pharmacie_communautaire', { designation_dci: 'Paracétamol' }, 'proprietaire');
  await writeSetting('structure', { nomOrganisme: 'CSC Matonge' });
});
afterEach(() => {
  delete scope.__KUVELA__;
});

describe('createPreventiveBackup', () => {
  it('copies every module table with the profile and journals the copy', async () => {
    const result = await createPreventiveBackup('infirmiere');
    expect(result).toMatchObject({ ok: true, totalFiches: 2 });
    const backup = await storedBackup();
    expect(backup).toMatchObject({
      version_avant_maj: '2.1.0',
      identifiant_paquet: 'com.kuvela.centre_soins',
      total_fiches: 2,
      structure: { nomOrganisme: 'CSC Matonge' },
      comptes_nb: 0,
    });
    expect(Object.keys(backup!.tables)).toHaveLength(5);
    expect(backup!.tables.consultations_soins).toHaveLength(1);
    expect(backup!.cree_le_utc).toBe(result.ok && result.horodatageIso);
    expect((await actions()).at(-1)).toBe('SAUVEGARDE_PREVENTIVE_MAJ 2.1.0 2 fiche(s) protégées');
  });
});

describe('installUpdate through the desktop host', () => {
  const manifest = signedManifest(key, installer, { filename: undefined, platform: 'linux' });

  it('verifies, copies, downloads through the host and journals both steps', async () => {
    const calls = desktopHost(() =>
      JSON.stringify({ message: 'Paquet vérifié.', ok: true, path: '/maj/paquet.deb', sha256: digest }),
    );
    const progress: string[] = [];
    const result = await installUpdate(manifest, 'infirmiere', (p, _r, _t, step) => progress.push(`${p} ${step}`), {
      publicKeys: keys,
    });
    expect(result).toEqual({ ok: true, cheminLocal: '/maj/paquet.deb', message: 'Paquet vérifié.' });
    expect(calls).toEqual([
      {
        command: 'telecharger_et_lancer_maj_exe',
        args: { url: manifest.download_url, nomFichier: 'KUVELA_centre-soins_v2.2.0.deb', sha256Attendu: digest },
      },
    ]);
    expect(progress.map((p) => p.split(' ')[0])).toEqual(['2', '5', '20', '100']);
    expect(progress[2]).toBe('20 Téléchargement en cours (20 %)…');
    expect(await actions()).toContain(`INSTALLATION_MAJ_VERIFIEE 2.2.0 ${digest.slice(0, 16)}`);
    const journal = await actions();
    expect(journal.findIndex((a) => a.startsWith('SAUVEGARDE_PREVENTIVE_MAJ'))).toBeLessThan(
      journal.findIndex((a) => a.startsWith('INSTALLATION_MAJ_VERIFIEE')),
    );
  });

  it('a host failure keeps the preventive copy and journals no installation', async () => {
    desktopHost(() => {
      throw new Error('Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.');
    });
    const result = await installUpdate(manifest, 'infirmiere', undefined, { publicKeys: keys });
    expect(result).toMatchObject({
      ok: false,
      message:
        'Échec de la mise à jour Windows : Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.',
    });
    expect(await storedBackup()).toBeDefined();
    expect((await actions()).filter((a) => a.startsWith('INSTALLATION'))).toEqual([]);
  });

  it('a manifest that fails verification does nothing at all', async () => {
    const calls = desktopHost(() => '{}');
    const result = await installUpdate({ ...manifest, version_code: 1 }, 'infirmiere', undefined, { publicKeys: keys });
    expect(result).toEqual({ ok: false, message: 'Signature numérique Ed25519 refusée par votre application.' });
    expect(calls).toEqual([]);
    expect(await storedBackup()).toBeUndefined();
    expect((await actions()).some((a) => a.startsWith('SAUVEGARDE'))).toBe(false);
  });

  it('a record store that cannot be copied stops before any download', async () => {
    const calls = desktopHost(() => '{}');
    // The open database refuses every transaction, as a full disk would.
    const db = await getDatabase();
    Object.defineProperty(db, 'transaction', {
      configurable: true,
      value: () => {
        throw new Error('quota dépassé');
      },
    });
    const result = await installUpdate(manifest, 'infirmiere', undefined, { publicKeys: keys });
    delete (db as unknown as Record<string, unknown>).transaction;
    expect(result.ok).toBe(false);
    expect(result.message).toContain('Copie préventive impossible');
    expect(calls).toEqual([]);
  });
});

describe('installUpdate with no host (ordinary browser)', () => {
  let server: LoopbackServer;
  beforeAll(async () => {
    server = await startLoopbackServer();
  });
  afterAll(() => server.close());

  const at = (path: string, fields = {}) => signedManifest(key, installer, { download_url: `${server.origin}${path}`, ...fields });

  it.each([
    ['a changed byte', '/modifie.deb', () => {
      const changed = installer.slice();
      changed[100] ^= 1;
      return answer(200, changed);
    }, 'Contrôle de sécurité refusé : le fichier reçu a été endommagé sur le réseau et a été supprimé. Vos données sont intactes.'],
    ['a missing file', '/absent.deb', () => answer(404, 'introuvable'),
      'Le téléchargement a été interrompu (code 404). Appuyez sur Réessayer.'],
    ['a connection cut mid-way', '/coupe.deb', () => (_q: unknown, response: import('node:http').ServerResponse) => {
      response.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Length': '3000' });
      response.write(installer.subarray(0, 1000));
      setTimeout(() => response.destroy(), 20);
    }, 'Le téléchargement a été coupé avant la fin. Vos données sont intactes : appuyez sur Réessayer.'],
  ])('refuses %s with its French message and journals no download', async (_name, path, route, message) => {
    server.routes.set(path, route() as never);
    const result = await installUpdate(at(path), 'infirmiere', undefined, { publicKeys: keys });
    expect(result).toMatchObject({ ok: false, message });
    expect((await actions()).some((a) => a.startsWith('TELECHARGEMENT'))).toBe(false);
    expect(await storedBackup()).toBeDefined();
  });

  it('reports progress against the real length even when size_bytes lies, then saves and journals', async () => {
    server.routes.set('/kuvela.deb', answer(200, installer, { 'Content-Length': String(installer.length) }));
    const progress: number[] = [];
    const result = await installUpdate(
      at('/kuvela.deb', { size_bytes: 1073741824 }),
      'infirmiere',
      (p) => progress.push(p),
      { publicKeys: keys },
    );
    expect(result).toMatchObject({
      ok: true,
      message:
        "Fichier de mise à jour v2.2.0 vérifié (SHA-256 conforme) et enregistré. Ouvrez-le pour terminer l'installation sans perdre vos données.",
    });
    expect(progress.at(-3)).toBe(96);
    expect(progress.slice(-2)).toEqual([98, 100]);
    expect(await actions()).toContain(`TELECHARGEMENT_MAJ_VERIFIEE 2.2.0 ${digest.slice(0, 16)}`);
  });
});

describe('installerName', () => {
  it.each([
    [{ filename: 'kuvela_2.2.0_amd64.deb' }, 'kuvela_2.2.0_amd64.deb'],
    [{ platform: 'linux' }, 'KUVELA_centre-soins_v2.2.0.deb'],
    [{ platform: 'windows' }, 'KUVELA_centre-soins_v2.2.0.exe'],
    [{ platform: 'android' }, 'KUVELA_centre-soins_v2.2.0.apk'],
  ])('%o gives %s', (fields, name) => {
    expect(installerName({ latest_version: '2.2.0', ...fields })).toBe(name);
  });
});
