/** One entry of the `comptes` store: an owner or a collaborator account. */
export interface TeamAccount {
  id: string;
  identifiant: string;
  nom_affiche: string;
  nom_complet: string;
  role: string;
  sel_hex: string;
  pin_hash_hex: string;
  mot_de_passe_hash_hex?: string;
  actif: boolean;
  premier_acces?: boolean;
  telephone_whatsapp?: string;
  cree_le: string;
}

export type Role = 'proprietaire' | 'gestionnaire' | 'operateur' | 'lecteur';

export interface RolePermissions {
  peutEcrire: boolean;
  peutSupprimer: boolean;
  peutGererEquipe: boolean;
  peutGererParametres: boolean;
  peutVoirAudit: boolean;
}

const READER: RolePermissions = {
  peutEcrire: false,
  peutSupprimer: false,
  peutGererEquipe: false,
  peutGererParametres: false,
  peutVoirAudit: false,
};

const PERMISSIONS: Record<Role, RolePermissions> = {
  proprietaire: {
    peutEcrire: true,
    peutSupprimer: true,
    peutGererEquipe: true,
    peutGererParametres: true,
    peutVoirAudit: true,
  },
  gestionnaire: {
    peutEcrire: true,
    peutSupprimer: true,
    peutGererEquipe: false,
    peutGererParametres: false,
    peutVoirAudit: true,
  },
  operateur: { ...READER, peutEcrire: true },
  lecteur: READER,
};

const LABELS: Record<Role, string> = {
  proprietaire: 'Propriétaire',
  gestionnaire: 'Gestionnaire',
  operateur: 'Opérateur',
  lecteur: 'Lecteur',
};

function knownRole(role: unknown): Role {
  return typeof role === 'string' && Object.hasOwn(PERMISSIONS, role) ? (role as Role) : 'lecteur';
}

/** Unknown or missing roles get the reader's rights: never more than asked for. */
export function permissionsOf(role: unknown): RolePermissions {
  return { ...PERMISSIONS[knownRole(role)] };
}

export function roleLabel(role: unknown): string {
  return LABELS[knownRole(role)];
}
