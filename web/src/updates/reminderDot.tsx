import { useEffect, useState } from 'preact/hooks';
import { isUpdateReminderDue } from './reminder';

/** The shell evaluates the reminder again every minute while it runs. */
export const REMINDER_INTERVAL_MS = 60000;

// One evaluation shared by every dot on screen (menus, drawers, settings).
let due = false;
let timer: ReturnType<typeof setInterval> | undefined;
const listeners = new Set<(value: boolean) => void>();

function publish(value: boolean): void {
  due = value;
  for (const listener of listeners) listener(value);
}

function evaluate(): void {
  publish(isUpdateReminderDue());
}

/**
 * Hides the dot at once after a check on the update centre; the next
 * evaluation shows it again when that check read no manifest.
 */
export function acknowledgeUpdateReminder(): void {
  publish(false);
}

export function useUpdateReminderDue(): boolean {
  const [value, setValue] = useState(due);
  useEffect(() => {
    listeners.add(setValue);
    if (listeners.size === 1) {
      evaluate();
      timer = setInterval(evaluate, REMINDER_INTERVAL_MS);
    } else {
      setValue(due);
    }
    return () => {
      listeners.delete(setValue);
      if (listeners.size === 0) clearInterval(timer);
    };
  }, []);
  return value;
}

/** The gold dot shown beside every entry to the update centre while a check is suggested. */
export function UpdateReminderDot() {
  const shown = useUpdateReminderDue();
  if (!shown) return null;
  return (
    <span
      class="kuvela-maj-dot"
      data-testid="pastille-maj"
      title="Pensez à vérifier les mises à jour si vous le souhaitez"
      role="img"
      aria-label="Pensez à vérifier les mises à jour si vous le souhaitez"
    />
  );
}
