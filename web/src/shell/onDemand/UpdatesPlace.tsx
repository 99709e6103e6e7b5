import { useShell } from '../../app';
import { UpdateCentre } from '../../updates';

export function UpdatesPlace() {
  return <UpdateCentre identifiant={useShell().identifiant} />;
}
