import { useEffect } from 'preact/hooks';
import { focusScreenHeading, Icon, Modal } from '../ui';
import type { LayoutModel } from './layoutTypes';
import { BottomNav, bottomBarShown, Drawer, SideMenu } from './Menus';
import { ScreenHost } from './ScreenHost';
import { ScreenMap } from './screenMap';
import { TopBar } from './TopBar';

function ContextBar({ m }: { m: LayoutModel }) {
  const spec = ScreenMap[m.nav.screen];
  const title = m.nav.screen === 'module' && m.nav.viewTitle ? m.nav.viewTitle : spec.titreDefaut;
  return (
    <div class="kuvela-contextbar kuvela-no-print" data-testid="barre-contextuelle-ecran">
      <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid="btn-retour-contextuel" onClick={m.api.requestBack}>
        <Icon name="chevron" size={18} />
        Retour
      </button>
      <h2 class="kuvela-contextbar-title">{title}</h2>
      {spec.afficherBoutonAccueil ? (
        <button
          type="button"
          class="kuvela-btn kuvela-btn-ghost"
          data-testid="btn-accueil-contextuel"
          onClick={() => m.api.openScreen('accueil', true)}
        >
          <Icon name="accueil" size={18} />
          Accueil
        </button>
      ) : (
        <span class="kuvela-contextbar-spacer" />
      )}
    </div>
  );
}

function UnsavedDialog({ m }: { m: LayoutModel }) {
  return (
    <Modal
      testId="modal-protection-nav"
      label="Quitter le formulaire en cours"
      title="Modifications non enregistrées"
      initialFocus='[data-testid="btn-continuer-saisie-nav"]'
      onClose={m.continueEditing}
    >
      <p>
        Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou
        quitter sans enregistrer ?
      </p>
      <div class="kuvela-actions">
        <button type="button" class="kuvela-btn" data-testid="btn-quitter-sans-enregistrer" onClick={m.leaveWithoutSaving}>
          Quitter sans enregistrer
        </button>
        <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid="btn-continuer-saisie-nav" onClick={m.continueEditing}>
          Continuer la saisie
        </button>
      </div>
    </Modal>
  );
}

export function MainLayout({ m }: { m: LayoutModel }) {
  const { nav, api } = m;
  const spec = ScreenMap[nav.screen];
  const drawerOpen = nav.modulesDrawer || nav.plusDrawer;
  useEffect(() => {
    focusScreenHeading();
  }, [nav.screen, nav.moduleId]);
  const classes = ['kuvela-app', m.sidebarCollapsed ? 'kuvela-sidebar-collapsed' : '', bottomBarShown(nav) ? '' : 'kuvela-no-bnav']
    .filter(Boolean)
    .join(' ');
  return (
    <div class={classes} data-screen={nav.screen}>
      <a
        href="#contenu"
        class="kuvela-skip-link"
        data-testid="lien-aller-au-contenu"
        onClick={(event) => {
          event.preventDefault();
          focusScreenHeading();
        }}
      >
        Aller au contenu
      </a>
      {m.banner}
      {api.practiceMode && (
        <div class="kuvela-banner-formation" role="status">
          Mode formation — Données fictives isolées
          <button type="button" data-testid="btn-quitter-mode-formation" onClick={() => api.setPracticeMode(false)}>
            Revenir au mode opérationnel
          </button>
        </div>
      )}
      <TopBar m={m} />
      {drawerOpen && <div class="kuvela-scrim" data-dialog-keep onClick={m.closeDrawers} />}
      {nav.modulesDrawer && <Drawer m={m} kind="modules" />}
      <div class="kuvela-body">
        <SideMenu m={m} />
        <main class="kuvela-main" id="contenu">
          {spec.afficherBarreContextuelle && <ContextBar m={m} />}
          <ScreenHost screen={nav.screen} moduleId={nav.moduleId} cameBack={nav.cameBack} team={m.team} />
        </main>
      </div>
      {nav.pending && <UnsavedDialog m={m} />}
      {nav.plusDrawer && <Drawer m={m} kind="plus" />}
      <BottomNav m={m} />
    </div>
  );
}
