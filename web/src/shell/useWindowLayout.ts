import { useEffect, useState } from 'preact/hooks';
import { isPhoneLayout, keyboardLikelyOpen } from './layout';

function windowWidth(): number {
  return window.innerWidth || document.documentElement.clientWidth || 1024;
}

/** Tracks the window's size class and keeps the root classes for phones and their keyboard. */
export function useWindowLayout() {
  const [phone, setPhone] = useState(() => isPhoneLayout());
  const [width, setWidth] = useState(windowWidth);

  useEffect(() => {
    const root = document.documentElement;
    let blurTimer = 0;
    const updateKeyboard = () => {
      const w = windowWidth();
      const h = window.innerHeight || 800;
      const vh = window.visualViewport?.height ?? h;
      root.classList.toggle('kuvela-kb-open', keyboardLikelyOpen(w, h, vh, document.activeElement));
    };
    const onResize = () => {
      const p = isPhoneLayout();
      root.classList.toggle('kuvela-apk-phone', p);
      setPhone(p);
      setWidth(windowWidth());
      updateKeyboard();
    };
    const onFocusOut = () => {
      window.clearTimeout(blurTimer);
      blurTimer = window.setTimeout(updateKeyboard, 40);
    };
    onResize();
    window.addEventListener('resize', onResize);
    window.addEventListener('orientationchange', onResize);
    window.visualViewport?.addEventListener('resize', updateKeyboard);
    document.addEventListener('focusin', updateKeyboard);
    document.addEventListener('focusout', onFocusOut);
    return () => {
      window.clearTimeout(blurTimer);
      window.removeEventListener('resize', onResize);
      window.removeEventListener('orientationchange', onResize);
      window.visualViewport?.removeEventListener('resize', updateKeyboard);
      document.removeEventListener('focusin', updateKeyboard);
      document.removeEventListener('focusout', onFocusOut);
    };
  }, []);

  return { phone, width };
}
