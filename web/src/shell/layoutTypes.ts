import type { ComponentChildren } from 'preact';
import type { ShellApi } from '../app';
import type { CollaboratorDevice, ConflictQueue, SyncConflict, TeamBindings } from '../team';
import type { MenuRights } from './menuEntries';
import type { Theme } from './theme';
import type { NavState } from './useNavigation';

/** What the pieces of the main layout need beyond the screens' API. */
export interface LayoutModel {
  api: ShellApi;
  /** The team's state and operations, for the team screen of the main device. */
  team?: TeamBindings;
  /** Shown above every screen (the collaborator banner on a collaborator device). */
  banner?: ComponentChildren;
  nav: NavState;
  rights: MenuRights;
  theme: Theme;
  wide: boolean;
  sidebarCollapsed: boolean;
  toggleSidebar(): void;
  toggleTheme(): void;
  toggleModulesDrawer(): void;
  togglePlusDrawer(): void;
  closeDrawers(): void;
  continueEditing(): void;
  leaveWithoutSaving(): void;
}

/** The conflicts of both exchanges, as the shell hands them to their dialog. */
export interface SyncConflictsProps {
  queue: ConflictQueue;
  conflicts: readonly SyncConflict[];
  /** The person chose "Reporter": the conflicts wait behind a reminder. */
  postponed: boolean;
  device: CollaboratorDevice;
  identifiant: string;
  /** A package conflict, or a collaborator's change on the main device, was settled in the store. */
  onStored(): void;
}
