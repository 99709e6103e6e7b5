// A message shown where the person is looking: beside the control that caused it, brought
// into view, and read out by screen readers through a live region present before the text.

import { useEffect, useRef } from 'preact/hooks';
import './liveMessage.css';

export interface LiveMessageProps {
  text: string;
  testId: string;
  /** Extra classes of the message box. */
  boxClass?: string;
  onClose?(): void;
}

export function LiveMessage({ text, testId, boxClass = '', onClose }: LiveMessageProps) {
  const region = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (text) region.current?.scrollIntoView?.({ block: 'nearest' });
  }, [text]);
  return (
    <div ref={region} class="kuvela-live-message" role="status" aria-live="polite">
      {text && (
        <div class={`kuvela-info-box ${boxClass}`.trim()} data-testid={testId}>
          <span>{text}</span>
          {onClose && (
            <button type="button" class="kuvela-btn kuvela-btn-ghost" onClick={onClose}>
              Fermer
            </button>
          )}
        </div>
      )}
    </div>
  );
}
