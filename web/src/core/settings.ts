import { ACCOUNTS_STORE, getDatabase, META_STORE, putRow, SETTINGS_STORE } from './db';

interface KeyValueRow {
  cle: string;
  valeur: unknown;
}

async function readValue(store: string, cle: string): Promise<unknown> {
  const db = await getDatabase();
  const row = (await db.get(store, cle)) as KeyValueRow | undefined;
  return row?.valeur;
}

function writeValue(store: string, cle: string, valeur: unknown): Promise<void> {
  return putRow(store, { cle, valeur } satisfies KeyValueRow);
}

/** A setting's value (the key "structure" holds the organisation profile); undefined when unset. */
export function readSetting(cle: string): Promise<unknown> {
  return readValue(SETTINGS_STORE, cle);
}

export function writeSetting(cle: string, valeur: unknown): Promise<void> {
  return writeValue(SETTINGS_STORE, cle, valeur);
}

/** An internal value (team invitations, the copy taken before an update...); undefined when unset. */
export function readMeta(cle: string): Promise<unknown> {
  return readValue(META_STORE, cle);
}

export function writeMeta(cle: string, valeur: unknown): Promise<void> {
  return writeValue(META_STORE, cle, valeur);
}

/** Any stored account carries at least its primary key. */
export interface StoredAccount {
  id: string;
}

export async function readAccounts<T extends StoredAccount>(): Promise<T[]> {
  const db = await getDatabase();
  return (await db.getAll(ACCOUNTS_STORE)) as T[];
}

/** Adds the account, or replaces the stored one with the same `id`. */
export function writeAccount<T extends StoredAccount>(account: T): Promise<void> {
  return putRow(ACCOUNTS_STORE, account);
}
