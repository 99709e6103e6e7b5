export { ConflictDialog, type ConflictDialogProps } from './ConflictDialog';
export { ConflictReminder } from './ConflictReminder';
export { ConflictQueue, type ConflictChoice, type SyncConflict } from './queue';
export { useConflictQueue } from './useConflictQueue';
export { conflictRows, type ConflictRow } from './conflictRows';
