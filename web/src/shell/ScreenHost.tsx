import { moduleByIdOrFirst } from '../core';
import { Dashboard } from './Dashboard';
import { ScreenMap, type ScreenId } from './screenMap';

/** The module screen until its workspace is mounted here: its name and nothing to lose. */
function ModuleScreen({ moduleId }: { moduleId: string }) {
  const mod = moduleByIdOrFirst(moduleId);
  return (
    <section class="kuvela-screen" data-testid="ecran-module" data-module={mod.id}>
      <div class="kuvela-screen-head">
        <h2>{mod.nom}</h2>
      </div>
    </section>
  );
}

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
  if (screen === 'module') return <ModuleScreen key={moduleId} moduleId={moduleId} />;
  return <SecondaryScreen screen={screen} />;
}
