import { APP_ICON, APP_NAME, PUBLISHER_LOGO } from '../app';

/** The bar above the assistant and the unlock screen. */
export function MinimalTopBar() {
  return (
    <header class="kuvela-topbar-min">
      <img class="kuvela-logo-app" src={APP_ICON} alt={`Logo HDR ${APP_NAME}`} data-testid="logo-app-hdr" />
      <span class="kuvela-logo-chip kuvela-hide-phone kuvela-hide-medium">
        <img src={PUBLISHER_LOGO} alt="Logo officiel KUVELA" />
      </span>
      <h1>{APP_NAME}</h1>
    </header>
  );
}
