import { JournalScreen, ModuleWorkspace } from '../workspace';
import { Dashboard } from './Dashboard';
import { AboutPlace, HelpPlace, TrainingPlace } from './help';
import { ScreenMap, type ScreenId } from './screenMap';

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

export function ScreenHost({ screen, moduleId }: { screen: ScreenId; moduleId: string }) {
  if (screen === 'accueil') return <Dashboard />;
  if (screen === 'module') return <ModuleWorkspace key={moduleId} moduleId={moduleId} />;
  if (screen === 'journal') return <JournalScreen />;
  if (screen === 'formation') return <TrainingPlace />;
  if (screen === 'aide') return <HelpPlace />;
  if (screen === 'apropos') return <AboutPlace />;
  return <SecondaryScreen screen={screen} />;
}
