import './styles.css';

export { Icon } from './Icon';
export { Modal } from './Modal';
export { useDialog, type DialogOptions } from './useDialog';
export { focusScreenHeading } from './focusHeading';
export { chosenFile } from './chosenFile';
export { LiveMessage, type LiveMessageProps } from './LiveMessage';
export { useWindowEvent } from './useWindowEvent';
export { lazyComponent, LOAD_FAILED_TEXT, WAIT_SHOWN_AFTER_MS, WAIT_TEXT } from './lazyComponent';
