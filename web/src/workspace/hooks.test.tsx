import { h, render } from 'preact';
import { afterEach, describe, expect, it } from 'vitest';
import { useWindowWidth } from './hooks';

function Width() {
  return <p>{useWindowWidth()}</p>;
}

const resizeTo = (width: number) => {
  Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
  window.dispatchEvent(new Event('resize'));
};

const frames = () => new Promise((resolve) => setTimeout(resolve, 50));

describe('useWindowWidth', () => {
  const host = document.createElement('div');
  afterEach(() => render(null, host));

  it('follows a resize made between the first render and the listeners being set', async () => {
    resizeTo(1280);
    render(h(Width, {}), host);
    expect(host.textContent).toBe('1280');
    resizeTo(400);
    await frames();
    expect(host.textContent).toBe('400');
    resizeTo(1024);
    await frames();
    expect(host.textContent).toBe('1024');
  });
});
