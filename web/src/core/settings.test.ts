import 'fake-indexeddb/auto';
import { beforeEach, expect, it } from 'vitest';
import { closeDatabase } from './db';
import { readAccounts, readMeta, readSetting, writeAccount, writeMeta, writeSetting } from './settings';
import { resetDatabase } from './testSupport';

beforeEach(resetDatabase);

it('keeps settings, meta values and accounts apart and across reconnections', async () => {
  expect(await readSetting('structure')).toBeUndefined();
  await writeSetting('structure', { nom: 'Centre Kuvela' });
  await writeMeta('structure', ['autre']);
  await writeAccount({ id: 'u1', identifiant: 'awa', role: 'proprietaire' });
  await writeAccount({ id: 'u1', identifiant: 'awa', role: 'proprietaire', actif: false });
  await closeDatabase();

  expect(await readSetting('structure')).toEqual({ nom: 'Centre Kuvela' });
  expect(await readMeta('structure')).toEqual(['autre']);
  expect(await readAccounts()).toEqual([
    { id: 'u1', identifiant: 'awa', role: 'proprietaire', actif: false },
  ]);
});
