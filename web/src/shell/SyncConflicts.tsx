import { ConflictReminder } from '../team';
import { lazyComponent } from '../ui';
import type { SyncConflictsProps } from './layoutTypes';

// Conflicts are rare: the dialog and the package merge behind it load when one arrives.
const ConflictChoices = lazyComponent(() => import('./onDemand/ConflictChoices').then((m) => m.ConflictChoices));

/** The conflicts of both exchanges, one at a time, or a reminder once postponed. */
export function SyncConflicts(props: SyncConflictsProps) {
  const { queue, conflicts, postponed } = props;
  if (conflicts.length === 0) return null;
  if (postponed) return <ConflictReminder count={conflicts.length} onReopen={() => queue.reopen()} />;
  return <ConflictChoices {...props} />;
}
