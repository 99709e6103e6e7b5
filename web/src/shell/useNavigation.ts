import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { MODULES, type RolePermissions } from '../core';
import { BACK_EVENT, type ModuleView } from '../app';
import { placeOf, popPlace, pushPlace, runBackChain, screenAllowed, type NavHistory } from './navigation';
import type { ScreenId } from './screenMap';

export interface NavState {
  screen: ScreenId;
  moduleId: string;
  view: ModuleView;
  /** Title of the module view, as the workspace reported it; empty until it does. */
  viewTitle: string;
  unsaved: boolean;
  pending: (() => void) | null;
  modulesDrawer: boolean;
  plusDrawer: boolean;
  history: NavHistory;
  /** The current screen was reached by a back request, not opened from a menu. */
  cameBack: boolean;
}

function startState(): NavState {
  return {
    screen: 'accueil',
    moduleId: MODULES[0]!.id,
    view: 'liste',
    viewTitle: '',
    unsaved: false,
    pending: null,
    modulesDrawer: false,
    plusDrawer: false,
    history: [],
    cameBack: false,
  };
}

export interface NavigationOptions {
  permissions: RolePermissions;
  collaborator: boolean;
  /** Called after every arrival on the home screen (it recounts the records). */
  onHome(): void;
}

function scrollToTop(): void {
  try {
    window.scrollTo(0, 0);
  } catch {
    // Some test windows have no scrolling.
  }
}

const GUARD_STATE = { kuvelaGuard: 1 };

function isJoinPage(): boolean {
  return window.location.pathname.includes('rejoindre-equipe');
}

export function useNavigation(options: NavigationOptions) {
  const [nav, setNav] = useState<NavState>(startState);
  const navRef = useRef(nav);
  navRef.current = nav;
  const optionsRef = useRef(options);
  optionsRef.current = options;

  const guardUnsaved = useCallback((action: () => void) => {
    const s = navRef.current;
    if (s.screen === 'module' && s.unsaved) {
      setNav({ ...s, modulesDrawer: false, plusDrawer: false, pending: action });
      return;
    }
    action();
  }, []);

  const openModule = useCallback(
    (moduleId: string) => {
      guardUnsaved(() => {
        setNav((s) => ({
          ...s,
          history: pushPlace(s.history, placeOf(s.screen, s.moduleId), { ecran: 'module', moduleId }),
          unsaved: false,
          view: 'liste',
          moduleId,
          screen: 'module',
          cameBack: false,
          modulesDrawer: false,
          plusDrawer: false,
        }));
        scrollToTop();
      });
    },
    [guardUnsaved],
  );

  const openScreen = useCallback(
    (target: Exclude<ScreenId, 'module'>, reset = false) => {
      const { permissions, collaborator } = optionsRef.current;
      if (!screenAllowed(target, permissions, collaborator)) return;
      guardUnsaved(() => {
        setNav((s) => ({
          ...s,
          history:
            reset || target === 'accueil'
              ? []
              : pushPlace(s.history, placeOf(s.screen, s.moduleId), { ecran: target }),
          unsaved: false,
          view: 'liste',
          screen: target,
          cameBack: false,
          modulesDrawer: false,
          plusDrawer: false,
        }));
        scrollToTop();
        if (target === 'accueil') optionsRef.current.onHome();
      });
    },
    [guardUnsaved],
  );

  const goBackInHistory = useCallback(() => {
    const s = navRef.current;
    const { permissions, collaborator } = optionsRef.current;
    const { previous, remaining } = popPlace(s.history, placeOf(s.screen, s.moduleId), (ecran) =>
      screenAllowed(ecran, permissions, collaborator),
    );
    if (!previous) return;
    setNav({
      ...s,
      history: remaining,
      moduleId: previous.ecran === 'module' && previous.moduleId ? previous.moduleId : s.moduleId,
      screen: previous.ecran,
      view: 'liste',
      unsaved: false,
      cameBack: true,
    });
    if (previous.ecran === 'accueil') optionsRef.current.onHome();
  }, []);

  const closeDrawers = useCallback(() => {
    setNav((s) => (s.modulesDrawer || s.plusDrawer ? { ...s, modulesDrawer: false, plusDrawer: false } : s));
  }, []);

  const toggleModulesDrawer = useCallback(() => {
    setNav((s) => ({ ...s, modulesDrawer: !s.modulesDrawer, plusDrawer: false }));
  }, []);

  const togglePlusDrawer = useCallback(() => {
    setNav((s) => ({ ...s, plusDrawer: !s.plusDrawer, modulesDrawer: false }));
  }, []);

  const continueEditing = useCallback(() => setNav((s) => ({ ...s, pending: null })), []);

  const leaveWithoutSaving = useCallback(() => {
    const action = navRef.current.pending;
    const cleared = { ...navRef.current, pending: null, unsaved: false };
    navRef.current = cleared;
    setNav(cleared);
    action?.();
  }, []);

  const reportUnsaved = useCallback((unsaved: boolean) => {
    setNav((s) => (s.unsaved === unsaved ? s : { ...s, unsaved }));
  }, []);

  const reportModuleView = useCallback((view: ModuleView, title = '') => {
    setNav((s) => (s.view === view && s.viewTitle === title ? s : { ...s, view, viewTitle: title }));
  }, []);

  /** After an unlock that brings back a form put aside by the lock: its module, the history kept. */
  const resumeModule = useCallback((moduleId: string) => {
    setNav((s) => ({ ...s, screen: 'module', moduleId, view: 'liste', unsaved: false, modulesDrawer: false, plusDrawer: false }));
  }, []);

  /** After an unlock or the assistant: home, with the history kept as it was. */
  const showHome = useCallback(() => {
    setNav((s) => ({ ...s, screen: 'accueil', view: 'liste', unsaved: false, modulesDrawer: false, plusDrawer: false }));
  }, []);

  const handleBack = useCallback(() => {
    const s = navRef.current;
    runBackChain({
      shellPreviewOpen: false,
      unsavedDialogOpen: s.pending !== null,
      passphraseDialogOpen: false,
      conflictsPending: false,
      drawerOpen: s.modulesDrawer || s.plusDrawer,
      hasElementWithClass: (c) => document.getElementsByClassName(c).length > 0,
      dispatch: (name) => !window.dispatchEvent(new Event(name, { cancelable: true })),
      closeShellPreview: () => undefined,
      cancelPendingNavigation: continueEditing,
      closePassphraseDialog: () => undefined,
      dropConflicts: () => undefined,
      closeDrawers,
      goBackInHistory,
    });
  }, [closeDrawers, continueEditing, goBackInHistory]);

  useEffect(() => {
    window.addEventListener(BACK_EVENT, handleBack);
    return () => window.removeEventListener(BACK_EVENT, handleBack);
  }, [handleBack]);

  // The web view's own back gesture must never leave the page: keep a guard entry on top.
  useEffect(() => {
    if (isJoinPage()) return;
    try {
      window.history.replaceState(GUARD_STATE, '');
      window.history.pushState(GUARD_STATE, '');
    } catch {
      return;
    }
    const onPop = () => {
      if (isJoinPage()) return;
      handleBack();
      window.history.pushState(GUARD_STATE, '');
    };
    window.addEventListener('popstate', onPop);
    return () => window.removeEventListener('popstate', onPop);
  }, [handleBack]);

  const actions = useMemo(
    () => ({
      openScreen,
      openModule,
      guardUnsaved,
      closeDrawers,
      toggleModulesDrawer,
      togglePlusDrawer,
      continueEditing,
      leaveWithoutSaving,
      reportUnsaved,
      reportModuleView,
      showHome,
      resumeModule,
    }),
    [
      openScreen,
      openModule,
      guardUnsaved,
      closeDrawers,
      toggleModulesDrawer,
      togglePlusDrawer,
      continueEditing,
      leaveWithoutSaving,
      reportUnsaved,
      reportModuleView,
      showHome,
      resumeModule,
    ],
  );
  return { nav, ...actions };
}
