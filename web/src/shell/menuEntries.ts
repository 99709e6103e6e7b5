import type { RolePermissions } from '../core';

/** Which administrative entries the menus offer; a hidden entry is also refused by the shell. */
export interface MenuRights {
  equipe: boolean;
  journal: boolean;
  parametres: boolean;
  misesAJour: boolean;
}

export function menuRights(permissions: RolePermissions, collaborator: boolean): MenuRights {
  return {
    equipe: !collaborator && permissions.peutGererEquipe,
    journal: !collaborator && permissions.peutVoirAudit,
    parametres: !collaborator && permissions.peutGererParametres,
    misesAJour: !collaborator,
  };
}

/** The phone's bottom bar shows the first three modules; the rest live in the "Plus" drawer. */
export const BOTTOM_BAR_MODULES = 3;

export function showSampleButton(total: number, collaborator: boolean, permissions: RolePermissions): boolean {
  return total === 0 && !collaborator && permissions.peutEcrire;
}
