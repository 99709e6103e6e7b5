import type { ShellApi } from '../../app';

export interface SectionProps {
  shell: ShellApi;
  /** Shows a result in the screen's message box. */
  show(message: string): void;
}
