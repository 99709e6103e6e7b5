import { render } from 'preact';
// The base style sheet first: every room's sheet comes after it in the cascade.
import './ui';
import { AppShell } from './shell';

const root = document.getElementById('app')!;
root.textContent = '';
render(<AppShell />, root);
