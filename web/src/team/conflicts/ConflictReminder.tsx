export interface ConflictReminderProps {
  count: number;
  onReopen(): void;
}

/** Stays on screen while postponed conflicts wait, so the choice is never out of reach. */
export function ConflictReminder({ count, onReopen }: ConflictReminderProps) {
  if (count === 0) return null;
  return (
    <button type="button" class="kuvela-btn kuvela-conflict-reminder kuvela-no-print" data-testid="btn-conflits-en-attente" onClick={onReopen}>
      {`Conflits à résoudre (${count})`}
    </button>
  );
}
