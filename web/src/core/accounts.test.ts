import { describe, expect, it } from 'vitest';
import { permissionsOf, roleLabel } from './index';

describe('roles', () => {
  it.each([
    ['proprietaire', 'Propriétaire', [true, true, true, true, true]],
    ['gestionnaire', 'Gestionnaire', [true, true, false, false, true]],
    ['operateur', 'Opérateur', [true, false, false, false, false]],
    ['lecteur', 'Lecteur', [false, false, false, false, false]],
    ['admin', 'Lecteur', [false, false, false, false, false]],
    ['toString', 'Lecteur', [false, false, false, false, false]],
    [undefined, 'Lecteur', [false, false, false, false, false]],
  ])('%s', (role, label, flags) => {
    const p = permissionsOf(role);
    expect([p.peutEcrire, p.peutSupprimer, p.peutGererEquipe, p.peutGererParametres, p.peutVoirAudit]).toEqual(flags);
    expect(roleLabel(role)).toBe(label);
  });

  it('hands out copies that cannot change the table', () => {
    permissionsOf('lecteur').peutEcrire = true;
    expect(permissionsOf('lecteur').peutEcrire).toBe(false);
    expect(permissionsOf('inconnu').peutEcrire).toBe(false);
  });
});
