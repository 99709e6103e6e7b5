import type { ComponentChildren } from 'preact';

interface ModalProps {
  testId: string;
  label: string;
  title: string;
  children: ComponentChildren;
}

export function Modal({ testId, label, title, children }: ModalProps) {
  return (
    <div class="kuvela-modal-bg">
      <div class="kuvela-modal" role="dialog" aria-modal="true" aria-label={label} data-testid={testId}>
        <h2>{title}</h2>
        {children}
      </div>
    </div>
  );
}
