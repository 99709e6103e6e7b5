import { useEffect, useRef } from 'preact/hooks';
import { fitTextToWidth } from '../core';
import { Icon } from '../ui';
import { APP_ICON, APP_NAME, PUBLISHER_LOGO } from '../app';
import type { LayoutModel } from './layoutTypes';

function useHeaderTitleFit(phone: boolean) {
  const ref = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const fit = () => {
      if (phone) {
        fitTextToWidth(el, 10, 16.5);
      } else {
        el.style.fontSize = '';
        el.style.letterSpacing = '';
      }
    };
    fit();
    // The title's box follows the bar, not its text: refit whenever the bar gives it another width.
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(fit) : null;
    observer?.observe(el);
    window.addEventListener('resize', fit);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', fit);
    };
  }, [phone]);
  return ref;
}

export function TopBar({ m }: { m: LayoutModel }) {
  const { api, nav, rights, theme } = m;
  const titleRef = useHeaderTitleFit(api.phoneLayout);
  const who = api.identifiant;
  return (
    <header class="kuvela-header">
      <div class="kuvela-header-left">
        {nav.screen !== 'accueil' && (
          <button
            type="button"
            class="kuvela-icon-btn kuvela-only-medium"
            aria-label="Retour"
            data-testid="btn-retour-header"
            onClick={api.requestBack}
          >
            <Icon name="chevron" />
          </button>
        )}
        <button
          type="button"
          class="kuvela-menu-btn"
          aria-label="Modules — menu principal"
          aria-expanded={nav.modulesDrawer}
          data-testid="bouton-menu-mobile"
          onClick={m.toggleModulesDrawer}
        >
          <Icon name="menu" />
          <span>Modules</span>
        </button>
        {m.wide && (
          <button
            type="button"
            class="kuvela-btn kuvela-btn-ghost kuvela-collapse-btn"
            data-testid="bouton-replier-menu"
            onClick={m.toggleSidebar}
          >
            <Icon name="menu" size={18} />
            {m.sidebarCollapsed ? 'Afficher menu' : 'Masquer menu'}
          </button>
        )}
        <img class="kuvela-logo-app" src={APP_ICON} alt={`Logo HDR ${APP_NAME}`} data-testid="logo-app-hdr" />
        {m.wide && (
          <span class="kuvela-logo-chip">
            <img src={PUBLISHER_LOGO} alt="Logo officiel KUVELA" />
          </span>
        )}
        <h1 class="kuvela-header-title" ref={titleRef} data-testid="titre-app-header">
          {APP_NAME}
        </h1>
      </div>
      <div class="kuvela-header-right">
        <button
          type="button"
          class="kuvela-icon-btn kuvela-hide-phone"
          aria-label="Changer de thème"
          title={theme === 'clair' ? 'Mode sombre' : 'Mode clair'}
          data-testid="bouton-theme"
          onClick={m.toggleTheme}
        >
          <Icon name={theme === 'clair' ? 'mode-sombre' : 'mode-clair'} />
        </button>
        {rights.parametres && (
          <button
            type="button"
            class="kuvela-icon-btn kuvela-hide-phone"
            aria-label="Paramètres"
            title="Paramètres"
            data-testid="bouton-parametres"
            onClick={() => api.openScreen('parametres')}
          >
            <Icon name="parametres" />
          </button>
        )}
        <button
          type="button"
          class="kuvela-icon-btn kuvela-lock-btn"
          aria-label={api.collaborator ? 'Déconnecter la session Wi-Fi' : 'Verrouiller la session'}
          title={api.collaborator ? `Déconnexion (${who})` : `Verrouiller (${who})`}
          data-testid="bouton-verrouiller"
          onClick={api.lock}
        >
          <Icon name="cadenas" />
        </button>
      </div>
    </header>
  );
}
