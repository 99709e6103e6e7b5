import './workspace.css';

export { ModuleWorkspace, type ModuleWorkspaceProps } from './ModuleWorkspace';
export type { RemoteChangeAnswer, RemoteChangeFn, RemoteChangeRequest } from './writePath';
