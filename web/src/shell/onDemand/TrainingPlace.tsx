import { useShell } from '../../app';
import { MODULES } from '../../core';
import { TrainingScreen } from '../../training';

export function TrainingPlace() {
  const api = useShell();
  const learner = api.account?.nom_complet || api.identifiant;
  return <TrainingScreen modules={MODULES} learner={learner} profile={api.profile} onPractise={api.practiseModule} />;
}
