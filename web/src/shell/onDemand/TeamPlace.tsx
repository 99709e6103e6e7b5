import { TeamScreen, type TeamBindings } from '../../team';

export function TeamPlace({ team }: { team: TeamBindings }) {
  return <TeamScreen team={team} />;
}
