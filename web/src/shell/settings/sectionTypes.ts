import type { ShellApi } from '../../app';

export interface SectionProps {
  shell: ShellApi;
  /** Shows a result beside this section's buttons. */
  show(message: string): void;
  /** The section's last result, empty when there is none. */
  message: string;
  closeMessage(): void;
}
