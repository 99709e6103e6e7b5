import type { WifiStatus } from '../bridge';
import type { RecordValues, RolePermissions, TeamAccount } from '../core';
import type { OrganisationProfile } from './profile';

export type ScreenId =
  | 'accueil'
  | 'module'
  | 'parametres'
  | 'mises_a_jour'
  | 'equipe'
  | 'journal'
  | 'formation'
  | 'aide'
  | 'apropos';

export type ModuleView = 'liste' | 'formulaire' | 'fiche';

/** A change sent to the main device from a collaborator's device. */
export interface RemoteChangeRequest {
  type: 'upsert' | 'delete';
  table: string;
  record?: RecordValues;
  id?: string;
  base_version?: number;
  /** The operation that wrote the version the edit started from. */
  base_op_uuid?: string;
}

export interface RemoteChangeAnswer {
  ok: boolean;
  horsLigne?: boolean;
  conflit?: boolean;
  record?: RecordValues;
  message?: string;
}

export type RemoteChangeFn = (request: RemoteChangeRequest) => Promise<RemoteChangeAnswer>;

/** What every screen hosted by the shell may read and ask for. */
export interface ShellApi {
  /** The signed-in account (always present inside the main layout). */
  account: TeamAccount | null;
  /** The signed-in identifier, "proprietaire" when none. */
  identifiant: string;
  role: string;
  permissions: RolePermissions;
  profile: OrganisationProfile;
  /** The page runs on a collaborator's device of a Wi-Fi team. */
  collaborator: boolean;
  /** The module workspace works on practice records. */
  practiceMode: boolean;
  phoneLayout: boolean;
  /** Records per module id, practice records excluded. */
  recordCounts: Readonly<Record<string, number>>;
  /** False until the first recount after start-up has finished. */
  recordCountsKnown: boolean;
  /** The last recount could not read the store: the figures are unknown, not zero. */
  recordCountsFailed: boolean;
  /** Team invitations as stored (newest first). */
  invitations: readonly unknown[];
  /** The local Wi-Fi server as last read from the host (stopped without a host). */
  wifiServer: WifiStatus;
  openScreen(ecran: Exclude<ScreenId, 'module'>, reset?: boolean): void;
  openModule(moduleId: string): void;
  requestBack(): void;
  /** Runs the action now, or holds it behind the unsaved-input dialog. */
  guardUnsaved(action: () => void): void;
  /** The workspace reports whether its form holds input that differs from what was loaded. */
  reportUnsaved(unsaved: boolean): void;
  /** The workspace's view and its title ("Fiche — …", "Nouveau — …", "Modifier — …" or the module's name). */
  reportModuleView(view: ModuleView, title?: string): void;
  /** Records changed: recount them (and share them with the team when the server runs). */
  notifyDataChanged(): void;
  setPracticeMode(on: boolean): void;
  /** Select a module and practise on its form. */
  practiseModule(moduleId: string): void;
  saveProfile(profile: OrganisationProfile, message?: string): Promise<{ ok: boolean; message: string }>;
  /** Takes a profile already stored (a restored backup's) as the current one, over the defaults. */
  adoptProfile(stored: object): void;
  lock(): void;
  /** Collaborator device: the module tables of the last snapshot, by table name. */
  snapshotTables?: Readonly<Record<string, readonly Record<string, unknown>[]>>;
  /** Collaborator device: sends one change to the main device. */
  sendRemoteChange?: RemoteChangeFn;
}
