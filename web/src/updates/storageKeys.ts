/** Page storage keys of the update check and its reminders (values are texts). */
export const LAST_CHECK_KEY = 'kuvela-last-update-check-ms';
export const ANCHOR_KEY = 'kuvela-update-anchor-init-ms';
export const LAST_SEEN_VERSION_KEY = 'kuvela-last-seen-app-version';
export const WELCOME_VERSION_KEY = 'kuvela-post-update-welcome-version';
