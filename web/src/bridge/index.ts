// The page's only way to the native host (NativeBridge).

export { errorText, findDesktopHost, hasMobileHost, hasNativeHost, hostUpdateKeys, platformKind } from './host';
export type { DesktopHost, HostInvoke, PlatformKind } from './host';
export { APP_DISPLAY_NAME, appFolderName, bytesToBase64, textToBase64 } from './encoding';
export { printHtmlDocument, PIECE_CHARS, PIECE_THRESHOLD, saveLocalFile, saveLocalFileInPieces, shareFile } from './files';
export type { OperationResult, SaveProgress, SaveResult } from './files';
export {
  openWhatsAppMessage,
  PUBLISHER_CONTACT_NUMBER,
  sendRecordSummary,
  sendWhatsAppMessage,
  WHATSAPP_PREFIX,
  whatsAppLink,
  type WhatsAppResult,
} from './whatsapp';
export { saveBytesInPieces } from './pieceUpload';
export { DESKTOP_SYSTEM, SYSTEM_TEXTS, systemTexts, type DesktopSystem } from './system';
export {
  DEFAULT_WIFI_PORT,
  defaultWifiStatus,
  downloadAndLaunchInstaller,
  fetchManifestViaHost,
  pullWifiMutations,
  readWifiMutations,
  acknowledgeWifiMutations,
  pushWifiSnapshot,
  SNAPSHOT_PIECE_CHARS,
  revokeWifiSession,
  startWifiServer,
  stopWifiServer,
  wifiServerStatus,
} from './commands';
export type {
  InstallerRequest,
  InstallerResult,
  ManifestAnswer,
  PullResult,
  SnapshotPushResult,
  WifiStatus,
} from './commands';
