import './settings.css';

export { SettingsScreen } from './SettingsScreen';
export { SyncPackagePanel } from './SyncPackagePanel';
export { resolveQueuedPackageConflict } from './packageActions';
