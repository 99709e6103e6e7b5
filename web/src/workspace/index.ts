import './workspace.css';

export { ModuleWorkspace, type ModuleWorkspaceProps } from './ModuleWorkspace';
export { JournalScreen } from './JournalScreen';
export type { RemoteChangeAnswer, RemoteChangeFn, RemoteChangeRequest } from './writePath';
