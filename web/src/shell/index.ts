export type { ShellApi } from './context';
export { ShellContext, useShell } from './contract';
export type { ScreenId, ScreenSpec } from './screenMap';
export { ScreenMap } from './screenMap';
export type { NavPlace, NavHistory, ModuleView } from './navigation';
export {
  pushPlace,
  popPlace,
  samePlace,
  requestBack,
  BACK_EVENT,
  BACK_MODULE_EVENT,
  BACK_VIEWER_EVENT,
  BACK_CALENDAR_EVENT,
  VIEWER_BACKDROP_CLASS,
  CALENDAR_POPOVER_CLASS,
} from './navigation';
export type { OrganisationProfile, CountryEntry } from './profile';
export { COUNTRIES, countryByCode, countryLabel, headerMentions, defaultProfile, mergeProfile } from './profile';
export type { Theme } from './theme';
export { readTheme, applyTheme } from './theme';
export type { DisplayPrefs } from './displayPrefs';
export { readDisplayPrefs, applyDisplayPrefs } from './displayPrefs';
export { isPhoneLayout } from './layout';
export { AppShell } from './AppShell';
export { APP_NAME, APP_VERSION, APP_SHORT_CODE } from './identity';
