import type { TeamBindings } from '../team';
import { ModuleWorkspace } from '../workspace';
import { useShell } from '../app';
import { Dashboard } from './Dashboard';
import { lazyComponent } from '../ui';
import { ScreenMap, type ScreenId } from './screenMap';

const JournalPlace = lazyComponent(() => import('./onDemand/JournalPlace').then((m) => m.JournalPlace));
const TeamPlace = lazyComponent(() => import('./onDemand/TeamPlace').then((m) => m.TeamPlace));
const UpdatesPlace = lazyComponent(() => import('./onDemand/UpdatesPlace').then((m) => m.UpdatesPlace));
const SettingsScreen = lazyComponent(() => import('./settings').then((m) => m.SettingsScreen));
const HelpPlace = lazyComponent(() => import('./help').then((m) => m.HelpPlace));
const AboutPlace = lazyComponent(() => import('./help').then((m) => m.AboutPlace));
const TrainingPlace = lazyComponent(() => import('./onDemand/TrainingPlace').then((m) => m.TrainingPlace));

/** Screens whose body is drawn elsewhere show their title until that body is mounted here. */
function SecondaryScreen({ screen }: { screen: ScreenId }) {
  return (
    <section class="kuvela-screen" data-testid={`ecran-${screen}`}>
      <div class="kuvela-screen-head kuvela-hide-phone">
        <h2>{ScreenMap[screen].titreDefaut}</h2>
      </div>
    </section>
  );
}

interface ScreenHostProps {
  screen: ScreenId;
  moduleId: string;
  cameBack: boolean;
  /** Changes at every opening from a menu: the journal then loads its latest entries again. */
  openings: number;
  /** The team's state and operations: absent on a collaborator's device. */
  team?: TeamBindings;
}

export function ScreenHost({ screen, moduleId, cameBack, openings, team }: ScreenHostProps) {
  const shell = useShell();
  if (screen === 'accueil') return <Dashboard />;
  if (screen === 'module') {
    return (
      <ModuleWorkspace
        key={moduleId}
        moduleId={moduleId}
        snapshotTables={shell.snapshotTables}
        sendRemoteChange={shell.sendRemoteChange}
      />
    );
  }
  if (screen === 'journal') return <JournalPlace key={openings} cameBack={cameBack} />;
  if (screen === 'formation') return <TrainingPlace />;
  if (screen === 'aide') return <HelpPlace />;
  if (screen === 'apropos') return <AboutPlace />;
  if (screen === 'mises_a_jour') return <UpdatesPlace />;
  if (screen === 'equipe' && team) return <TeamPlace team={team} />;
  if (screen === 'parametres') return <SettingsScreen />;
  return <SecondaryScreen screen={screen} />;
}
