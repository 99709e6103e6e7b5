// The shell's style sheets join the page after the base sheet of ui/ and before the screens'.
import './faces.css';
import './layout.css';
import './dashboard.css';
import './responsive.css';

export { AppShell } from './AppShell';
