export { SyncPackagePanel } from './SyncPackagePanel';
export { resolveQueuedPackageConflict } from './packageActions';
