import {
  ACCOUNTS_STORE,
  APPLICATION_PACKAGE_ID,
  appendAuditEntry,
  inTransaction,
  JOURNAL_STORE,
  META_STORE,
  MODULE_TABLES,
  SETTINGS_STORE,
} from '../core';
import { errorText } from '../bridge';
import { CURRENT_VERSION } from './config';

export const PREVENTIVE_BACKUP_KEY = 'sauvegarde_preventive_avant_maj';

export interface PreventiveBackup {
  cree_le_utc: string;
  version_avant_maj: string;
  identifiant_paquet: string;
  total_fiches: number;
  structure: unknown;
  comptes_nb: number;
  tables: Record<string, unknown[]>;
}

export type BackupResult =
  | { ok: true; totalFiches: number; horodatageIso: string }
  | { ok: false; message: string };

/**
 * Copies every module table, the organisation profile and the account count
 * into one meta entry and journals it, all in one transaction: the copy and
 * its journal entry exist together or not at all.
 */
export async function createPreventiveBackup(utilisateur: string): Promise<BackupResult> {
  const horodatageIso = new Date().toISOString();
  try {
    const total = await inTransaction(
      [...MODULE_TABLES, SETTINGS_STORE, ACCOUNTS_STORE, META_STORE, JOURNAL_STORE],
      async (tx) => {
        const tables: Record<string, unknown[]> = {};
        let totalFiches = 0;
        for (const table of MODULE_TABLES) {
          tables[table] = await tx.objectStore(table).getAll();
          totalFiches += tables[table]!.length;
        }
        const structureRow = (await tx.objectStore(SETTINGS_STORE).get('structure')) as { valeur?: unknown } | undefined;
        const backup: PreventiveBackup = {
          cree_le_utc: horodatageIso,
          version_avant_maj: CURRENT_VERSION,
          identifiant_paquet: APPLICATION_PACKAGE_ID,
          total_fiches: totalFiches,
          structure: structureRow?.valeur ?? null,
          comptes_nb: await tx.objectStore(ACCOUNTS_STORE).count(),
          tables,
        };
        await tx.objectStore(META_STORE).put({ cle: PREVENTIVE_BACKUP_KEY, valeur: backup });
        await appendAuditEntry(
          utilisateur,
          'SAUVEGARDE_PREVENTIVE_MAJ',
          CURRENT_VERSION,
          `${totalFiches} fiche(s) protégées`,
          tx,
        );
        return totalFiches;
      },
    );
    return { ok: true, totalFiches: total, horodatageIso };
  } catch (error) {
    return { ok: false, message: `Copie préventive impossible : ${errorText(error)}. Rien n'a été téléchargé.` };
  }
}
