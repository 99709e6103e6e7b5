import type { DevicePhase } from '../team';

/**
 * Whether the shell reads the owner's data now: accounts, profile, invitations, record
 * counts, the conflicts waiting for the owner. The desktop window reads them at once. A page
 * the team server served is a colleague's phone until its detection says otherwise, and a
 * phone never opens the owner's store: creating it on a phone's first visit would delay the
 * join screen for data the phone never shows.
 */
export function readsOwnerData(phase: DevicePhase, servedByTeamServer: boolean): boolean {
  return phase === 'proprietaire' || (phase === 'detection' && !servedByTeamServer);
}
