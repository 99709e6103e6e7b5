import type { ComponentChildren } from 'preact';
import { useDialog } from './useDialog';

interface ModalProps {
  testId: string;
  label: string;
  title: string;
  /** Escape: the caller's safe way out. */
  onClose(): void;
  /** Selector of the safe button focused on open. */
  initialFocus?: string;
  children: ComponentChildren;
}

export function Modal({ testId, label, title, onClose, initialFocus, children }: ModalProps) {
  const ref = useDialog({ onClose, initialFocus });
  return (
    <div class="kuvela-modal-bg">
      <div class="kuvela-modal" role="dialog" aria-modal="true" aria-label={label} data-testid={testId} ref={ref} tabIndex={-1}>
        <h2>{title}</h2>
        {children}
      </div>
    </div>
  );
}
