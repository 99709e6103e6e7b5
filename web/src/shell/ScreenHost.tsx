import { TeamScreen, type TeamBindings } from '../team';
import { UpdateCentre } from '../updates';
import { JournalScreen, ModuleWorkspace } from '../workspace';
import { useShell } from '../app';
import { Dashboard } from './Dashboard';
import { AboutPlace, HelpPlace, TrainingPlace } from './help';
import { ScreenMap, type ScreenId } from './screenMap';
import { SettingsScreen } from './settings';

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

function UpdatesScreen() {
  return <UpdateCentre identifiant={useShell().identifiant} />;
}

interface ScreenHostProps {
  screen: ScreenId;
  moduleId: string;
  cameBack: boolean;
  /** The team's state and operations: absent on a collaborator's device. */
  team?: TeamBindings;
}

export function ScreenHost({ screen, moduleId, cameBack, team }: ScreenHostProps) {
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
  if (screen === 'journal') return <JournalScreen cameBack={cameBack} />;
  if (screen === 'formation') return <TrainingPlace />;
  if (screen === 'aide') return <HelpPlace />;
  if (screen === 'apropos') return <AboutPlace />;
  if (screen === 'mises_a_jour') return <UpdatesScreen />;
  if (screen === 'equipe' && team) return <TeamScreen team={team} />;
  if (screen === 'parametres') return <SettingsScreen />;
  return <SecondaryScreen screen={screen} />;
}
