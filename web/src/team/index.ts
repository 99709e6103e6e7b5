export type { TeamAccount, Role, RolePermissions } from './accounts';
export { permissionsOf, roleLabel } from './accounts';
export type { TeamInvitation, InvitationCheck } from './invitations';
export {
  asInvitations,
  buildInvitation,
  checkInvitation,
  invitationMessage,
  newInvitationCode,
} from './invitations';
export type { CollaboratorForm, TeamContext, TeamOperationResult } from './ownerOps';
export { createCollaborator, reinviteCollaborator, toggleAccountActive, verifyInvitationLocally } from './ownerOps';
export { buildSnapshot, type SnapshotFallbacks } from './snapshot';
export { teamExchange, type ExchangeOutcome } from './exchange';
export { qrCodeSvg } from './qrCode';
