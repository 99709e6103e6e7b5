import { render } from 'preact';
import { AppShell } from './shell';
import './ui';

const root = document.getElementById('app')!;
root.textContent = '';
render(<AppShell />, root);
