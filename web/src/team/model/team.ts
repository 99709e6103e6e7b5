// The centre's team for the schedules: the owner and four colleagues, their PINs
// hashed once (each hash is 600,000 rounds) and reused by every sign-in.
import { deriveSecretHash, randomHex } from '../../core';
import { OWNER, type Team } from './world';

const COLLEAGUES = [
  { identifiant: 'awa', role: 'gestionnaire' },
  { identifiant: 'ben', role: 'operateur' },
  { identifiant: 'cleo', role: 'gestionnaire' },
  { identifiant: 'dina', role: 'gestionnaire' },
];
const PIN = '135790';

export async function makeTeam(): Promise<Team> {
  const salt = randomHex(16);
  const pinHash = await deriveSecretHash(PIN, salt);
  const now = new Date().toISOString();
  const account = (identifiant: string, role: string) => ({
    id: `compte-${identifiant}`,
    identifiant,
    nom_affiche: identifiant,
    nom_complet: identifiant.toUpperCase(),
    role,
    sel_hex: salt,
    pin_hash_hex: pinHash,
    actif: true,
    premier_acces: false,
    telephone_whatsapp: '',
    cree_le: now,
  });
  return {
    accounts: [account(OWNER, 'proprietaire'), ...COLLEAGUES.map((c) => account(c.identifiant, c.role))],
    credentials: COLLEAGUES.map((c) => ({
      identifiant: c.identifiant,
      body: {
        identifiant: c.identifiant,
        pin_hash_hex: pinHash,
        mot_de_passe_hash_hex: '',
        code_invite: '',
        nouveau_sel_hex: '',
        nouveau_pin_hash_hex: '',
        nouveau_mdp_hash_hex: '',
        device_label: 'Téléphone / Tablette Android',
      },
    })),
  };
}
