/**
 * Moves the focus to the first visible heading of the main area, so that a keyboard or screen
 * reader user starts on the new screen instead of the page body. The heading becomes focusable
 * by script only; a heading that is hidden (phone layout) is skipped.
 */
export function focusScreenHeading(): boolean {
  const headings = [...document.querySelectorAll<HTMLElement>('main h1, main h2')];
  const heading = headings.find((h) => !h.closest('[hidden], [inert]') && (h.getClientRects().length > 0 || !layoutAvailable()));
  if (!heading) return false;
  if (!heading.hasAttribute('tabindex')) heading.tabIndex = -1;
  heading.focus({ preventScroll: true });
  return true;
}

/** Without a layout engine (unit tests) nothing has client rectangles. */
function layoutAvailable(): boolean {
  return document.body.getClientRects().length > 0;
}
