import { JournalScreen } from '../../workspace';

export function JournalPlace({ cameBack }: { cameBack: boolean }) {
  return <JournalScreen cameBack={cameBack} />;
}
