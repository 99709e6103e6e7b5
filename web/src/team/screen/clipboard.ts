/**
 * Puts text on the clipboard: the asynchronous clipboard where the page has it, otherwise
 * (plain-http pages) a copy of a hidden text selection. A refusal leaves the clipboard as it was.
 */
export async function copyText(text: string): Promise<void> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return;
    }
  } catch {
    // Refused: fall back to the selection copy below.
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  const previous = document.activeElement as HTMLElement | null;
  area.select();
  try {
    document.execCommand('copy');
  } catch {
    // Nothing more to try.
  } finally {
    area.remove();
    previous?.focus?.();
  }
}
