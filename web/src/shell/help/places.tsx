// The training, help and about screens as the shell draws them.

import { MODULES } from '../../core';
import { TrainingScreen } from '../../training';
import { useShell } from '../../app';
import { AboutScreen } from './AboutScreen';
import { HelpScreen } from './HelpScreen';

export function TrainingPlace() {
  const api = useShell();
  const learner = api.account?.nom_complet || api.identifiant;
  return <TrainingScreen modules={MODULES} learner={learner} profile={api.profile} onPractise={api.practiseModule} />;
}

export function HelpPlace() {
  const api = useShell();
  return (
    <HelpScreen
      modules={MODULES}
      profile={api.profile}
      openModule={api.openModule}
      openTraining={() => api.openScreen('formation')}
      openUpdates={() => api.openScreen('mises_a_jour')}
    />
  );
}

export function AboutPlace() {
  const api = useShell();
  return <AboutScreen openUpdates={() => api.openScreen('mises_a_jour')} />;
}
