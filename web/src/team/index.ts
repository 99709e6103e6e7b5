export type { TeamAccount, Role, RolePermissions } from './accounts';
export { permissionsOf, roleLabel } from './accounts';
