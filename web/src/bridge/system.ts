// The desktop system this build runs on, and the texts that name it.

export type DesktopSystem = 'linux' | 'windows';

/** This build is the Linux one; a Windows build sets "windows". */
export const DESKTOP_SYSTEM: DesktopSystem = 'linux';

export interface SystemTexts {
  saveFailed: string;
  updateFailed: string;
  installerLaunched: string;
  wifiNeedsApplication: string;
}

/** Messages that name the system only where it is Windows, the only one they were written for. */
export function systemTexts(system: DesktopSystem): SystemTexts {
  const windows = system === 'windows';
  return {
    saveFailed: windows ? "Échec d'enregistrement Windows : " : "Échec d'enregistrement : ",
    updateFailed: windows ? 'Échec de la mise à jour Windows : ' : 'Échec de la mise à jour : ',
    installerLaunched: windows
      ? "Programme d'installation Windows vérifié et lancé. Vos données locales restent intactes."
      : "Programme d'installation vérifié et lancé. Vos données locales restent intactes.",
    wifiNeedsApplication: windows
      ? "Le serveur Wi-Fi local intégré s'exécute nativement sur l'application Windows (.exe) et Android (.apk). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée."
      : "Le serveur Wi-Fi local intégré s'exécute nativement dans l'application installée sur l'ordinateur et sur Android (.apk). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée.",
  };
}

export const SYSTEM_TEXTS = systemTexts(DESKTOP_SYSTEM);
