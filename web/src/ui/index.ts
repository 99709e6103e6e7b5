import './styles.css';

export { Icon } from './Icon';
export { Modal } from './Modal';
