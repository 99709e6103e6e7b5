const MAX_STEPS = 60;
/** Font size the first shrinking phase stops at before letter spacing is touched. */
const FIRST_PHASE_FLOOR_PX = 11.2;

function roundTo(value: number, decimals: number): number {
  const factor = 10 ** decimals;
  return Math.round(value * factor) / factor;
}

/**
 * Fits a one-line title into its visible width: first a smaller font, then
 * tighter letters, then the smallest font. Call again after every resize.
 */
export function fitTextToWidth(
  element: HTMLElement,
  smallestPx = 10,
  largestPx = 17,
  smallestSpacingEm = -0.04,
): void {
  let size = largestPx;
  let spacing = 0;
  element.style.fontSize = `${size}px`;
  element.style.letterSpacing = '';
  const visible = element.clientWidth;
  // Hidden (0) or too narrow to be worth fitting.
  if (visible < 40) return;
  const firstFloor = Math.max(smallestPx, FIRST_PHASE_FLOOR_PX);
  for (let step = 0; step < MAX_STEPS && element.scrollWidth > visible + 0.5; step++) {
    if (size > firstFloor) {
      size = Math.max(firstFloor, roundTo(size - 0.4, 2));
      element.style.fontSize = `${size}px`;
    } else if (spacing > smallestSpacingEm) {
      spacing = Math.max(smallestSpacingEm, roundTo(spacing - 0.005, 3));
      element.style.letterSpacing = `${spacing}em`;
    } else if (size > smallestPx) {
      size = Math.max(smallestPx, roundTo(size - 0.3, 2));
      element.style.fontSize = `${size}px`;
    } else {
      return;
    }
  }
}
