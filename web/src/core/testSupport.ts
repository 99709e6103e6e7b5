import { deleteDB } from 'idb';
import { closeDatabase, DATABASE_NAME, getDatabase, JOURNAL_STORE } from './db';
import type { AuditEntry } from './journal';

/** Each test starts from an empty database: the open connection goes first so the delete is not blocked. */
export async function resetDatabase(): Promise<void> {
  await closeDatabase();
  await deleteDB(DATABASE_NAME);
}

/** Every stored journal entry, oldest first. */
export async function journalEntries(): Promise<AuditEntry[]> {
  const db = await getDatabase();
  return (await db.getAllFromIndex(JOURNAL_STORE, 'horodatage')) as AuditEntry[];
}
