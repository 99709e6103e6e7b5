import { describe, expect, it } from 'vitest';
import { fitTextToWidth } from './formatsFit';

/**
 * happy-dom does no layout: the element measures its text with a simple model
 * (each character 0.6 em wide plus the letter spacing) so the fitting loop can
 * be observed against a known width.
 */
function titleElement(text: string, visibleWidth: number): HTMLElement {
  const el = document.createElement('h1');
  el.textContent = text;
  Object.defineProperty(el, 'clientWidth', { get: () => visibleWidth });
  Object.defineProperty(el, 'scrollWidth', {
    get: () => {
      const size = parseFloat(el.style.fontSize);
      const spacing = parseFloat(el.style.letterSpacing || '0');
      return Math.ceil(text.length * size * (0.6 + spacing));
    },
  });
  return el;
}

const TITLE = 'Kuvela Centre Soins Pro';

describe('fitTextToWidth', () => {
  it('keeps the largest size and no spacing when the text fits', () => {
    const el = titleElement(TITLE, 400);
    el.style.letterSpacing = '-0.02em';
    fitTextToWidth(el, 10, 16.5);
    expect(el.style.fontSize).toBe('16.5px');
    expect(el.style.letterSpacing).toBe('');
  });

  it('shrinks the font first when that is enough', () => {
    const el = titleElement(TITLE, 190);
    el.style.letterSpacing = '0.1em';
    fitTextToWidth(el, 10, 17);
    // 0.4 px steps down from 17 px: 13.8 px still measures 191 px, 13.4 px measures 185 px.
    expect(el.style.fontSize).toBe('13.4px');
    expect(el.style.letterSpacing).toBe('');
  });

  it('tightens the letters once the font reaches 11.2 px, then shrinks to the smallest size', () => {
    const el = titleElement(TITLE, 140);
    fitTextToWidth(el, 10, 17);
    expect(el.style.letterSpacing).toBe('-0.04em');
    expect(el.style.fontSize).toBe('10.6px');
    expect(el.scrollWidth).toBeLessThanOrEqual(140.5);
  });

  it('stops at the limits when the text can never fit', () => {
    const el = titleElement(TITLE.repeat(4), 100);
    fitTextToWidth(el, 10, 17);
    expect(el.style.fontSize).toBe('10px');
    expect(el.style.letterSpacing).toBe('-0.04em');
  });

  it('never goes below a smallest size above 11.2 px', () => {
    const el = titleElement(TITLE.repeat(2), 200);
    fitTextToWidth(el, 13.5, 20);
    expect(el.style.fontSize).toBe('13.5px');
    expect(el.style.letterSpacing).toBe('-0.04em');
  });

  it.each([0, 39])('only resets an element %d px wide', (width) => {
    const el = titleElement(TITLE.repeat(4), width);
    el.style.letterSpacing = '-0.03em';
    fitTextToWidth(el);
    expect(el.style.fontSize).toBe('17px');
    expect(el.style.letterSpacing).toBe('');
  });
});
