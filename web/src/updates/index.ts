// Signed updates: the on-demand check, the verified installation and the update centre.

export { base64UrlToBytes } from './base64Url';
export { createPreventiveBackup, PREVENTIVE_BACKUP_KEY } from './backup';
export type { BackupResult, PreventiveBackup } from './backup';
export { checkForUpdate } from './check';
export type { CheckOptions, UpdateCheckResult } from './check';
export { applicationSlug, CURRENT_VERSION, PUBLIC_KEYS_BASE64URL } from './config';
export { installUpdate } from './install';
export { InstalledVersionCard } from './InstalledVersionCard';
export type { InstallResult, ProgressReport } from './install';
export { verifyManifest } from './manifest';
export type { ManifestVerdict, UpdateManifest } from './manifest';
export { releaseNotesView, RELEASE_NOTES } from './releaseNotes';
export {
  acknowledgeInstalledVersion,
  isUpdateReminderDue,
  lastUpdateCheckDate,
  readInstalledVersionNotice,
} from './reminder';
export { acknowledgeUpdateReminder, UpdateReminderDot, useUpdateReminderDue } from './reminderDot';
export { UpdateCentre } from './UpdateCentre';
export { compareVersions } from './versions';
