import { describe, expect, it } from 'vitest';
import {
  buildInvitation,
  checkInvitation,
  invitationMessage,
  newInvitationCode,
  prependInvitation,
  withExpiryMs,
  type TeamInvitation,
  withPhoneStatuses,
} from './invitations';

const NOW = new Date('2026-11-29T08:15:30.123Z');

function invitation(over: Partial<TeamInvitation> = {}): TeamInvitation {
  return { ...buildInvitation('acc-1', 'awa', 'Awa Diallo', '+242 06', 'http://10.0.0.5:47820///', NOW, '123456'), ...over };
}

describe('invitation codes and links', () => {
  it.each([
    [42, '000042'],
    [4294967295, '967295'],
    [1000000, '000000'],
  ])('draw %i gives %s', (draw, code) => {
    expect(newInvitationCode(() => draw)).toBe(code);
  });

  it('draws six digits from the random source', () => {
    expect(newInvitationCode()).toMatch(/^\d{6}$/);
  });

  it('builds a 15-minute invitation on the base address without trailing slashes', () => {
    expect(invitation()).toEqual({
      code: '123456',
      collaborateur_id: 'acc-1',
      identifiant: 'awa',
      nom_complet: 'Awa Diallo',
      telephone_whatsapp: '+242 06',
      lien_local: 'http://10.0.0.5:47820/rejoindre-equipe?invite=123456',
      cree_le: '2026-11-29T08:15:30.123Z',
      expire_le: '2026-11-29T08:30:30.123Z',
      expire_le_ms: Date.parse('2026-11-29T08:30:30.123Z'),
      statut: 'active',
    });
  });
});

describe('checkInvitation', () => {
  const later = (ms: number) => new Date(NOW.getTime() + ms);
  it.each<[string, Partial<TeamInvitation>, string, Date, string | null]>([
    ['valid', {}, ' 123456 ', later(60000), null],
    ['cancelled before anything', { statut: 'annulee' }, '000000', later(3600000), 'Cette invitation a été annulée.'],
    ['used, even once expired', { statut: 'consommee' }, '123456', later(3600000), 'Cette invitation a déjà été utilisée.'],
    [
      'expired',
      {},
      '123456',
      later(900001),
      'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.',
    ],
    ['valid at the last millisecond', {}, '123456', later(900000), null],
    ['wrong code', {}, '123457', later(1000), "Code d'invitation incorrect."],
  ])('%s', (_, over, code, now, reason) => {
    const check = checkInvitation(invitation(over), code, now);
    expect(check.valide ? null : check.raison).toBe(reason);
  });
});

describe('invitation list', () => {
  it('keeps the 30 newest: the 31st pushes the oldest out', () => {
    let list: TeamInvitation[] = [];
    for (let i = 0; i < 31; i++) list = prependInvitation(list, invitation({ code: String(i).padStart(6, '0') }));
    expect(list).toHaveLength(30);
    expect(list[0]!.code).toBe('000030');
    expect(list.at(-1)!.code).toBe('000001');
  });

  it('fills a missing expiry in milliseconds from the ISO text', () => {
    const { expire_le_ms: _, ...old } = invitation();
    expect(withExpiryMs([old, 'bad', null])).toEqual([invitation(), 'bad', null]);
  });
});

describe('withPhoneStatuses', () => {
  it('keeps the owner\'s invitations and takes the statuses phones caused on the server', () => {
    const own = [
      { code: '111111', statut: 'active', identifiant: 'jean' },
      { code: '222222', statut: 'active' },
      { code: '333333', statut: 'annulee' },
      { code: '444444', statut: 'active' },
      'not an invitation',
    ];
    const pulled = [
      { code: '111111', statut: 'consommee', expire_le_ms: 1 },
      { code: '333333', statut: 'active' },
      { code: '444444', statut: 'reservee' },
      { code: '999999', statut: 'consommee' },
      null,
    ];
    expect(withPhoneStatuses(own, pulled)).toEqual([
      { code: '111111', statut: 'consommee', identifiant: 'jean' },
      { code: '222222', statut: 'active' },
      { code: '333333', statut: 'annulee' },
      { code: '444444', statut: 'reservee' },
      'not an invitation',
    ]);
  });
});

describe('invitationMessage', () => {
  it('writes the eighteen lines with bold marks and the local hour', () => {
    const lines = invitationMessage('Kuvela Centre Soins Pro', invitation(), '', 'Marie Okemba').split('\n');
    const hour = new Date('2026-11-29T08:30:30.123Z').toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit' });
    expect(lines).toEqual([
      "*KUVELA | Invitation à rejoindre l'équipe*",
      '',
      'Bonjour *Awa Diallo*,',
      '',
      'Votre accès collaborateur à *Kuvela Centre Soins Pro* est prêt.',
      '',
      "*1. Rejoignez le Wi-Fi de l'équipe*",
      "Connectez votre appareil à le réseau Wi-Fi de l'équipe. L'appareil maître doit être allumé et le partage local actif.",
      '',
      '*2. Ouvrez votre invitation*',
      'http://10.0.0.5:47820/rejoindre-equipe?invite=123456',
      "Code d'invitation : *123456*",
      `Valable jusqu'à *${hour}*, soit 15 minutes après sa génération.`,
      '',
      '*3. Connectez-vous à votre compte*',
      "Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *awa*, votre mot de passe et votre PIN personnel à six chiffres.",
      '',
      'Si votre invitation a expiré, demandez-en une nouvelle à Marie Okemba.',
    ]);
    expect(hour).toMatch(/^\d\d:\d\d$/);
    expect(invitationMessage('X', invitation(), 'Wi-Fi Équipe', 'M')).toContain('Connectez votre appareil à Wi-Fi Équipe.');
  });
});
