import './team.css';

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
export { resolveOwnerConflict } from './ownerConflicts';
export { useOwnerTeam, type OwnerTeamState } from './useOwnerTeam';
export { qrCodeSvg } from './qrCode';
export {
  ConflictDialog,
  ConflictQueue,
  ConflictReminder,
  useConflictQueue,
  type ConflictChoice,
  type SyncConflict,
} from './conflicts';
export { JoinScreen, type JoinScreenProps } from './client/JoinScreen';
export { CollaboratorBanner } from './client/CollaboratorBanner';
export { servedByTeamServer } from './client/detect';
export {
  COLLABORATOR_IDLE_LIMITS,
  useCollaboratorDevice,
  SIGNED_OUT_MESSAGE, type CollaboratorDevice, type DevicePhase } from './client/useCollaborator';
export { countTables } from './client/replay';
export type { ClientState, RemoteChangeRequest, RemoteChangeResult, SignInAnswer } from './client/teamClient';
export { resolveQueuedPackageConflict } from './package';
export { TeamScreen } from './screen/TeamScreen';
export type { TeamBindings } from './screen/bindings';
