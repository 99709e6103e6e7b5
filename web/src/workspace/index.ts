import './workspace.css';

export { ModuleWorkspace, type ModuleWorkspaceProps } from './ModuleWorkspace';
export { JournalScreen } from './JournalScreen';
