import './styles.css';

export { Icon } from './Icon';
export { Modal } from './Modal';
export { useDialog, type DialogOptions } from './useDialog';
export { focusScreenHeading } from './focusHeading';
export { chosenFile } from './chosenFile';
