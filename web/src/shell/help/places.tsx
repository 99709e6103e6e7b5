// The help and about screens as the shell draws them.

import { MODULES } from '../../core';
import { useShell } from '../../app';
import { AboutScreen } from './AboutScreen';
import { HelpScreen } from './HelpScreen';

/** The way to the update centre, which a collaborator's device does not have. */
function updatesOpener(collaborator: boolean, openScreen: (screen: 'mises_a_jour') => void): (() => void) | undefined {
  return collaborator ? undefined : () => openScreen('mises_a_jour');
}

export function HelpPlace() {
  const api = useShell();
  return (
    <HelpScreen
      modules={MODULES}
      profile={api.profile}
      openModule={api.openModule}
      openTraining={() => api.openScreen('formation')}
      openUpdates={updatesOpener(api.collaborator, api.openScreen)}
    />
  );
}

export function AboutPlace() {
  const api = useShell();
  return <AboutScreen openUpdates={updatesOpener(api.collaborator, api.openScreen)} />;
}
