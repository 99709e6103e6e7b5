import type { ComponentChildren } from 'preact';
import { MODULES } from '../core';
import { Icon, useDialog } from '../ui';
import { UpdateReminderDot } from '../updates';
import type { LayoutModel } from './layoutTypes';
import { BOTTOM_BAR_MODULES } from './menuEntries';
import { ScreenMap, type ScreenId } from './screenMap';

interface ItemProps {
  icon: string;
  label: string;
  testId?: string;
  active?: boolean;
  title?: string;
  danger?: boolean;
  onClick(): void;
  children?: ComponentChildren;
}

function MenuItem({ icon, label, testId, active, title, danger, onClick, children }: ItemProps) {
  const cls = ['kuvela-side-item', active ? 'kuvela-active' : '', danger ? 'kuvela-drawer-item kuvela-destructive' : '']
    .filter(Boolean)
    .join(' ');
  return (
    <button
      type="button"
      class={cls}
      data-testid={testId}
      title={title}
      aria-current={active ? 'page' : undefined}
      onClick={onClick}
    >
      <Icon name={icon} />
      <span class="kuvela-side-label">{label}</span>
      {children}
    </button>
  );
}

function isCurrent(m: LayoutModel, screen: ScreenId, moduleId?: string): boolean {
  return m.nav.screen === screen && (moduleId === undefined || m.nav.moduleId === moduleId);
}

export function SideMenu({ m }: { m: LayoutModel }) {
  const { api, rights } = m;
  const home = () => api.openScreen('accueil', true);
  return (
    <aside class="kuvela-sidebar" aria-label="Navigation principale">
      <nav>
        <MenuItem icon="accueil" label="Accueil" testId="nav-accueil" active={isCurrent(m, 'accueil')} onClick={home} />
        <div class="kuvela-side-sep" />
        {MODULES.map((mod) => (
          <MenuItem
            key={mod.id}
            icon={mod.icone}
            label={m.wide ? mod.nom : mod.nomCourt}
            title={mod.nom}
            testId={`nav-${mod.id}`}
            active={isCurrent(m, 'module', mod.id)}
            onClick={() => api.openModule(mod.id)}
          />
        ))}
        <div class="kuvela-side-sep" />
        {rights.equipe && (
          <MenuItem icon="equipe" label="Équipe" testId="nav-equipe" active={isCurrent(m, 'equipe')} onClick={() => api.openScreen('equipe')} />
        )}
        {rights.journal && (
          <MenuItem icon="journal" label="Audit" testId="nav-journal" active={isCurrent(m, 'journal')} onClick={() => api.openScreen('journal')} />
        )}
        <MenuItem icon="formation" label="Formation" testId="nav-formation" active={isCurrent(m, 'formation')} onClick={() => api.openScreen('formation')} />
        <MenuItem icon="aide" label="Aide" testId="nav-aide" active={isCurrent(m, 'aide')} onClick={() => api.openScreen('aide')} />
        {rights.misesAJour && (
          <MenuItem
            icon="mises-a-jour"
            label={m.wide ? 'Mises à jour' : 'MAJ'}
            title="Mises à jour"
            testId="nav-mises-a-jour"
            active={isCurrent(m, 'mises_a_jour')}
            onClick={() => api.openScreen('mises_a_jour')}
          >
            <UpdateReminderDot />
          </MenuItem>
        )}
        <MenuItem icon="info" label="À propos" testId="nav-apropos" active={isCurrent(m, 'apropos')} onClick={() => api.openScreen('apropos')} />
      </nav>
    </aside>
  );
}

interface DrawerProps {
  m: LayoutModel;
  kind: 'modules' | 'plus';
}

function DrawerSection({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <div class="kuvela-drawer-section">
      <h3>{title}</h3>
      {children}
    </div>
  );
}

function ToolEntries({ m, prefix }: { m: LayoutModel; prefix: string }) {
  const { api, rights } = m;
  const plus = prefix === 'drawer-plus';
  const entry = (screen: Exclude<ScreenId, 'module'>, icon: string, label: string) => (
    <MenuItem icon={icon} label={label} testId={`${prefix}-${screen}`} onClick={() => api.openScreen(screen)} />
  );
  return (
    <>
      {plus && (
        <MenuItem icon="accueil" label="Tableau de bord" testId="drawer-plus-accueil" onClick={() => api.openScreen('accueil', true)} />
      )}
      {rights.parametres && entry('parametres', 'parametres', 'Paramètres')}
      {rights.misesAJour && (
        <MenuItem
          icon="mises-a-jour"
          label="Mises à jour & Nouveautés"
          testId={`${prefix}-mises-a-jour`}
          onClick={() => api.openScreen('mises_a_jour')}
        >
          <UpdateReminderDot />
        </MenuItem>
      )}
      {rights.equipe && entry('equipe', 'equipe', 'Équipe & Wi-Fi')}
      {rights.journal && entry('journal', 'journal', plus ? 'Audit SHA-256' : 'Journal SHA-256')}
      {entry('formation', 'formation', 'Formation')}
      {entry('aide', 'aide', plus ? 'Aide' : 'Aide interactive')}
      {entry('apropos', 'info', 'À propos')}
    </>
  );
}

export function Drawer({ m, kind }: DrawerProps) {
  const { api, theme } = m;
  const plus = kind === 'plus';
  const prefix = plus ? 'drawer-plus' : 'drawer';
  const frame = plus ? 'drawer-plus' : 'drawer-modules';
  const lockLabel = api.collaborator ? 'Déconnexion Wi-Fi' : plus ? 'Verrouiller' : 'Verrouiller la session';
  const modules = plus ? MODULES.slice(BOTTOM_BAR_MODULES) : MODULES;
  const ref = useDialog({ onClose: m.closeDrawers });
  return (
    <div
      ref={ref}
      aria-modal="true"
      class={`kuvela-drawer ${plus ? 'kuvela-drawer-plus' : 'kuvela-drawer-modules'}`}
      role="dialog"
      aria-label={plus ? 'Menu Plus' : 'Menu principal'}
      data-testid={frame}
    >
      <div class="kuvela-drawer-bar" data-testid={`barre-${frame}`}>
        <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid={`retour-${frame}`} onClick={m.closeDrawers}>
          <Icon name="chevron" size={18} />
          Retour
        </button>
        <strong>{plus ? 'Plus' : 'Modules'}</strong>
        <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid={`fermer-${frame}`} onClick={m.closeDrawers}>
          Fermer
          <Icon name="fermer" size={18} />
        </button>
      </div>
      {!plus && (
        <DrawerSection title="Navigation">
          <MenuItem icon="accueil" label="Tableau de bord" testId="drawer-accueil" onClick={() => api.openScreen('accueil', true)} />
        </DrawerSection>
      )}
      <DrawerSection title={plus ? 'Autres modules' : 'Modules métier'}>
        {modules.map((mod) => (
          <MenuItem
            key={mod.id}
            icon={mod.icone}
            label={mod.nom}
            testId={`${prefix}-${mod.id}`}
            active={isCurrent(m, 'module', mod.id)}
            onClick={() => api.openModule(mod.id)}
          />
        ))}
      </DrawerSection>
      <DrawerSection title="Compte, Outils & Administration">
        <ToolEntries m={m} prefix={prefix} />
      </DrawerSection>
      <DrawerSection title={plus ? 'Affichage & Session' : 'Session & Affichage'}>
        <MenuItem
          icon={theme === 'clair' ? 'mode-sombre' : 'mode-clair'}
          label={theme === 'clair' ? 'Mode sombre' : 'Mode clair'}
          testId={plus ? 'drawer-plus-theme' : 'drawer-theme'}
          onClick={() => {
            m.toggleTheme();
            m.closeDrawers();
          }}
        />
        <MenuItem icon="cadenas" label={lockLabel} testId={`${prefix}-verrouiller`} danger onClick={api.lock} />
      </DrawerSection>
    </div>
  );
}

export function bottomBarShown(nav: LayoutModel['nav']): boolean {
  return ScreenMap[nav.screen].afficherBarreInferieure && (nav.screen !== 'module' || nav.view === 'liste');
}

export function BottomNav({ m }: { m: LayoutModel }) {
  const { api, nav } = m;
  const hidden = !bottomBarShown(nav);
  return (
    <nav
      class={`kuvela-bnav${hidden ? ' kuvela-bnav-hidden' : ''}`}
      aria-label="Navigation mobile"
      data-testid="barre-navigation-bas"
    >
      {MODULES.slice(0, BOTTOM_BAR_MODULES).map((mod) => (
        <button
          type="button"
          key={mod.id}
          class={isCurrent(m, 'module', mod.id) ? 'kuvela-active' : ''}
          data-testid={`bnav-${mod.id}`}
          title={mod.nom}
          onClick={() => api.openModule(mod.id)}
        >
          <Icon name={mod.icone} size={22} />
          {mod.nomCourt}
        </button>
      ))}
      <button
        type="button"
        class={nav.plusDrawer ? 'kuvela-active' : ''}
        aria-expanded={nav.plusDrawer}
        data-testid="btn-nav-plus"
        onClick={m.togglePlusDrawer}
      >
        <Icon name="bouton-plus" size={22} />
        Plus
      </button>
    </nav>
  );
}
