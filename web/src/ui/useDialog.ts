import { useEffect, useRef } from 'preact/hooks';

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** Marks a sibling of a dialog (its scrim, a hidden helper input) that stays active while it is open. */
const KEEP_ACTIVE_ATTRIBUTE = 'data-dialog-keep';

export interface DialogOptions {
  /** Called on Escape; the caller decides whether the dialog closes (e.g. not while it works). */
  onClose(): void;
  /** Selector of the safe control focused on open; the first focusable control otherwise. */
  initialFocus?: string;
}

/** Open dialogs, innermost last: only the innermost answers Escape and Tab. */
const openDialogs: HTMLElement[] = [];

/**
 * The element that last took the focus. A control disabled while it works (an import
 * button) loses the focus to the page body; a dialog opened by that work gives the focus
 * back to the control, enabled again by then.
 */
let lastFocused: HTMLElement | null = null;
document.addEventListener(
  'focusin',
  (event) => {
    if (event.target instanceof HTMLElement) lastFocused = event.target;
  },
  true,
);

function focusables(dialog: HTMLElement): HTMLElement[] {
  const all = [...dialog.querySelectorAll<HTMLElement>(FOCUSABLE)];
  // Without a layout (nothing drawn yet) every control counts; otherwise hidden ones are skipped.
  if (dialog.getClientRects().length === 0) return all;
  return all.filter((el) => el.getClientRects().length > 0);
}

/** Makes every element outside `dialog` inert; returns what was changed so it can be undone. */
function inertOutside(dialog: HTMLElement): HTMLElement[] {
  const changed: HTMLElement[] = [];
  for (let node: HTMLElement = dialog; node.parentElement && node !== document.body; node = node.parentElement) {
    for (const sibling of node.parentElement.children) {
      if (sibling === node || !(sibling instanceof HTMLElement)) continue;
      if (sibling.inert || sibling.hasAttribute(KEEP_ACTIVE_ATTRIBUTE) || sibling.tagName === 'SCRIPT') continue;
      sibling.inert = true;
      changed.push(sibling);
    }
  }
  return changed;
}

/** Moves Tab and Shift+Tab round the dialog's controls, and into it when focus has slipped out. */
function wrapTab(dialog: HTMLElement, event: KeyboardEvent) {
  const items = focusables(dialog);
  if (items.length === 0) {
    event.preventDefault();
    dialog.focus();
    return;
  }
  const first = items[0]!;
  const last = items[items.length - 1]!;
  const active = document.activeElement;
  const inside = active instanceof Node && dialog.contains(active) && active !== dialog;
  if (!inside) {
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  } else if (event.shiftKey && active === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}

/**
 * One behaviour for every dialog, drawer and action sheet: the safe control is focused on open,
 * Tab stays inside, Escape asks to close, the rest of the page is inert, and on close focus goes
 * back to the control that opened it. Returns the ref to put on the dialog element.
 */
export function useDialog<T extends HTMLElement = HTMLDivElement>(options: DialogOptions) {
  const ref = useRef<T>(null);
  const latest = useRef(options);
  latest.current = options;
  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    const active = document.activeElement;
    const opener = active instanceof HTMLElement && active !== document.body ? active : lastFocused;
    openDialogs.push(dialog);
    const inerted = inertOutside(dialog);
    const wanted = latest.current.initialFocus ? dialog.querySelector<HTMLElement>(latest.current.initialFocus) : null;
    (wanted ?? focusables(dialog)[0] ?? dialog).focus();

    const onKey = (event: KeyboardEvent) => {
      if (openDialogs[openDialogs.length - 1] !== dialog) return;
      if (event.key === 'Tab') wrapTab(dialog, event);
      else if (event.key === 'Escape' && !event.defaultPrevented) {
        event.preventDefault();
        event.stopPropagation();
        latest.current.onClose();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      openDialogs.splice(openDialogs.lastIndexOf(dialog), 1);
      for (const el of inerted) el.inert = false;
      const active = document.activeElement;
      const focusLeftWithDialog = !active || active === document.body || dialog.contains(active);
      if (focusLeftWithDialog && opener?.isConnected) opener.focus();
    };
  }, []);
  return ref;
}
