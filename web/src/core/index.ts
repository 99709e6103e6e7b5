export * from './catalogue';
export * from './formats';
export { columnTotal, countedRecords, formatColumnTotal, isSampleRecord, isTotalled, type ColumnTotal } from './listTotals';
export { measuredPieces, phase, phaseEnded } from './phases';
export { permissionsOf, roleLabel, type Role, type RolePermissions, type TeamAccount } from './accounts';
export { estimateLabelWidthEm, fieldLabel, fieldPresentation, type FieldPresentation } from './presentation';
export {
  bytesToHex,
  deriveSecretHash,
  hexToBytes,
  IDLE_LOCK_MS,
  isIdleExpired,
  randomHex,
  randomUuid,
  SECRET_HASH_ITERATIONS,
  sha256Hex,
} from './crypto';
export {
  ACCOUNTS_STORE,
  APPLICATION_PACKAGE_ID,
  closeDatabase,
  DATABASE_NAME,
  DATABASE_VERSION,
  getDatabase,
  inTransaction,
  JOURNAL_STORE,
  markStoresChanged,
  META_STORE,
  putRow,
  rowsWrittenSince,
  SETTINGS_STORE,
  storeGeneration,
  TRAINING_STORE,
  writeGeneration,
  type Database,
  type ReadWriteTransaction,
} from './db';
export {
  appendAuditEntry,
  GENESIS_HASH,
  readLatestAuditEntries,
  verifyAuditChain,
  type AuditEntry,
  type ChainCheckResult,
  type ChainProgress,
} from './journal';
export {
  readAccounts,
  readMeta,
  readSetting,
  writeAccount,
  writeMeta,
  writeSetting,
  type StoredAccount,
} from './settings';
export {
  applyTombstones,
  clearSamples,
  deleteRecords,
  generateSamples,
  mergeTombstones,
  readNewestRecords,
  readRecordsById,
  readRecords,
  recordExists,
  recordsWithValue,
  readTombstones,
  restoreStoreData,
  StoreError,
  writeRecord,
  type Record,
  type RestorePayload,
  type RestoreResult,
} from './store';
export { MAX_TOMBSTONES, TOMBSTONES_KEY, type Tombstone } from './tombstones';
export { countModuleRecords, countPracticeRecords, RECORD_COUNTS_KEY, type TableCounts } from './recordCounts';
export { exportBackupPieces, openBackupAside, type OpenedBackup, type PieceProgress } from './backupWork';
export { isPracticeRecord, withoutPracticeRecords } from './practice';
export {
  backupFileName,
  BackupError,
  buildBackupPayload,
  countStoredRecords,
  decryptBackup,
  encryptBackup,
  envelopeText,
  pauseForPage,
  MIN_PASSPHRASE_LENGTH,
  summariseBackup,
  type BackupEnvelope,
  type BackupPayload,
  type BackupSummary,
} from './backup';
export { mergeIncomingTable, resolvedVersion, type MergeResult, type SyncConflict, type SyncRecord } from './syncMerge';
export {
  buildSyncPackage,
  exportMessage,
  importMessage,
  importSyncPackage,
  INVALID_PACKAGE_MESSAGE,
  resolvePackageConflict,
  sameRevision,
  syncPackageFileName,
  type ImportResult,
  type PackageResolution,
  type SyncPackage,
} from './syncPackage';
export { exportPackage, importPackageFile, type PackageExport } from './syncPackageWork';
