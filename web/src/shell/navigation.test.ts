import { describe, expect, it } from 'vitest';
import { permissionsOf } from '../core';
import {
  HISTORY_LIMIT,
  popPlace,
  pushPlace,
  runBackChain,
  screenAllowed,
  type BackChainEnv,
  type NavPlace,
} from './navigation';
import { ScreenMap, SCREEN_IDS } from './screenMap';

const home: NavPlace = { ecran: 'accueil' };
const mod = (id: string): NavPlace => ({ ecran: 'module', moduleId: id });

describe('screen map', () => {
  it('lists the nine screens in menu order with their bars', () => {
    expect(SCREEN_IDS).toEqual([
      'accueil', 'module', 'parametres', 'mises_a_jour', 'equipe', 'journal', 'formation', 'aide', 'apropos',
    ]);
    for (const id of SCREEN_IDS) {
      const s = ScreenMap[id];
      expect(s.ecran).toBe(id);
      expect(s.estSecondaire).toBe(s.role === 'secondaire');
      expect(s.afficherBarreContextuelle).toBe(s.estSecondaire);
      expect(s.afficherBarreInferieure).toBe(!s.estSecondaire);
      expect(s.afficherBoutonAccueil).toBe(id !== 'accueil');
      expect(s.barresRequises.includes('contextuelle')).toBe(s.afficherBarreContextuelle);
    }
    expect(ScreenMap.journal.titreDefaut).toBe("Journal d'audit SHA-256");
    expect(ScreenMap.module.protectionSaisie).toBe(true);
  });
});

describe('history', () => {
  it('does not record a move to the place already shown', () => {
    const h = pushPlace([], mod('module1'), mod('module1'));
    expect(h).toEqual([]);
    expect(pushPlace([], { ecran: 'aide', moduleId: '' }, { ecran: 'aide' })).toEqual([]);
    expect(pushPlace([], mod('module1'), mod('module2'))).toEqual([mod('module1')]);
  });

  it('keeps the last 40 places', () => {
    let h: readonly NavPlace[] = [];
    for (let i = 0; i < 45; i++) h = pushPlace(h, mod(`m${i}`), mod(`m${i + 1}`));
    expect(h).toHaveLength(HISTORY_LIMIT);
    expect(h[0]).toEqual(mod('m5'));
    expect(h[39]).toEqual(mod('m44'));
  });

  it.each([
    ['last entry first', [home, mod('module2')], { ecran: 'aide' }, mod('module2'), [home]],
    ['home after a direct start', [], { ecran: 'apropos' }, home, []],
    ['nothing on home', [], home, null, []],
  ] as const)('pops %s', (_n, history, current, previous, remaining) => {
    const r = popPlace(history as readonly NavPlace[], current as NavPlace);
    expect(r.previous).toEqual(previous);
    expect(r.remaining).toEqual(remaining);
  });

  it('drops the places the session may not open', () => {
    const operator = (ecran: NavPlace['ecran']) => screenAllowed(ecran, permissionsOf('operateur'), false);
    const history: NavPlace[] = [home, mod('module2'), { ecran: 'parametres' }, { ecran: 'journal' }];
    expect(popPlace(history, { ecran: 'equipe' }, operator)).toEqual({ previous: mod('module2'), remaining: [home] });
    expect(popPlace([{ ecran: 'journal' }], home, operator)).toEqual({ previous: null, remaining: [] });
  });
});

describe('screen permissions', () => {
  it.each([
    ['equipe', 'gestionnaire', false, false],
    ['journal', 'gestionnaire', false, true],
    ['journal', 'operateur', false, false],
    ['parametres', 'proprietaire', false, true],
    ['parametres', 'proprietaire', true, false],
    ['equipe', 'proprietaire', true, false],
    ['aide', 'lecteur', true, true],
  ] as const)('%s for %s (collaborator %s) → %s', (screen, role, collab, allowed) => {
    expect(screenAllowed(screen, permissionsOf(role), collab)).toBe(allowed);
  });
});

function fakeEnv(over: Partial<BackChainEnv> & { classes?: string[]; handled?: string[] } = {}) {
  const calls: string[] = [];
  const env: BackChainEnv = {
    shellPreviewOpen: false,
    unsavedDialogOpen: false,
    passphraseDialogOpen: false,
    conflictsPending: false,
    drawerOpen: false,
    hasElementWithClass: (c) => (over.classes ?? []).includes(c),
    dispatch: (name) => {
      calls.push(`event:${name}`);
      return (over.handled ?? []).includes(name);
    },
    closeShellPreview: () => calls.push('closePreview'),
    cancelPendingNavigation: () => calls.push('cancelPending'),
    closePassphraseDialog: () => calls.push('closePassphrase'),
    dropConflicts: () => calls.push('dropConflicts'),
    closeDrawers: () => calls.push('closeDrawers'),
    goBackInHistory: () => calls.push('history'),
    ...over,
  };
  return { env, calls };
}

describe('back chain', () => {
  it.each([
    ['shell preview first', { shellPreviewOpen: true, drawerOpen: true }, 'apercu', ['closePreview']],
    [
      'viewer that handles it',
      { classes: ['kuvela-doc-viewer-bg'], handled: ['kuvela-back-viewer'], drawerOpen: true },
      'visionneuse',
      ['event:kuvela-back-viewer'],
    ],
    [
      'viewer that ignores it goes on',
      { classes: ['kuvela-doc-viewer-bg'], drawerOpen: true },
      'tiroirs',
      ['event:kuvela-back-viewer', 'closeDrawers'],
    ],
    ['calendar', { classes: ['kuvela-cal-popover'], unsavedDialogOpen: true }, 'calendrier', ['event:kuvela-back-cal']],
    ['unsaved dialog', { unsavedDialogOpen: true, drawerOpen: true }, 'protection', ['cancelPending']],
    ['pass-phrase dialog', { passphraseDialogOpen: true, conflictsPending: true }, 'phrase_secrete', ['closePassphrase']],
    ['conflicts', { conflictsPending: true, drawerOpen: true }, 'conflits', ['dropConflicts']],
    ['drawer before the module', { drawerOpen: true, handled: ['kuvela-back-module'] }, 'tiroirs', ['closeDrawers']],
    ['module sub-view', { handled: ['kuvela-back-module'] }, 'module', ['event:kuvela-back-module']],
    ['history last', {}, 'historique', ['event:kuvela-back-module', 'history']],
  ] as const)('%s', (_name, over, step, calls) => {
    const f = fakeEnv(over as Partial<BackChainEnv>);
    expect(runBackChain(f.env)).toBe(step);
    expect(f.calls).toEqual(calls);
  });
});
