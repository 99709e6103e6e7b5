// What every screen shares about the running application: the organisation profile, the
// application's identity, device storage, the screens' contract with the shell and its events.
export type { ModuleView, RemoteChangeAnswer, RemoteChangeFn, RemoteChangeRequest, ScreenId, ShellApi } from './context';
export {
  BACK_CALENDAR_EVENT,
  BACK_EVENT,
  BACK_MODULE_EVENT,
  BACK_VIEWER_EVENT,
  CALENDAR_POPOVER_CLASS,
  dropHeldEdit,
  holdEdit,
  LOCK_EVENT,
  readHeldEdit,
  REMOTE_CHANGES_EVENT,
  ShellContext,
  useShell,
  VIEWER_BACKDROP_CLASS,
  type HeldEdit,
} from './contract';
export {
  countRecords,
  createOwner,
  INVITATIONS_KEY,
  loadAccounts,
  loadInvitations,
  loadProfile,
  OwnerExistsError,
  PROFILE_KEY,
  storeProfile,
  totalOf,
  type RecordCounts,
} from './data';
export { APP_ICON, APP_NAME, APP_SHORT_CODE, APP_VERSION, PUBLISHER_LOGO } from './identity';
export {
  COUNTRIES,
  countryByCode,
  countryLabel,
  defaultProfile,
  headerMentions,
  mergeProfile,
  profileFromAssistant,
  type AssistantFields,
  type CountryEntry,
  type OrganisationProfile,
} from './profile';
export { readKey, removeKey, writeKey } from './storage';
