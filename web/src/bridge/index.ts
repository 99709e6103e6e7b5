// The page's only way to the native host (NativeBridge).

export { errorText, findDesktopHost, hasMobileHost, hasNativeHost, hostUpdateKeys, platformKind } from './host';
export type { DesktopHost, HostInvoke, PlatformKind } from './host';
export { APP_DISPLAY_NAME, appFolderName, bytesToBase64, textToBase64 } from './encoding';
export {
  openWhatsAppMessage,
  printHtmlDocument,
  PUBLISHER_CONTACT_NUMBER,
  PIECE_CHARS,
  PIECE_THRESHOLD,
  saveLocalFile,
  saveLocalFileInPieces,
  sendWhatsAppMessage,
  shareFile,
  WHATSAPP_PREFIX,
  whatsAppLink,
} from './files';
export type { OperationResult, SaveProgress, SaveResult, WhatsAppResult } from './files';
export { saveBytesInPieces } from './pieceUpload';
export {
  DEFAULT_WIFI_PORT,
  defaultWifiStatus,
  downloadAndLaunchInstaller,
  fetchManifestViaHost,
  pullWifiMutations,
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
