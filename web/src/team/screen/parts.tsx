import type { WifiStatus } from '../../bridge';
import { Icon } from '../../ui';
import { roleLabel, type TeamAccount } from '../../core';
import type { TeamInvitation } from '../invitations';
import type { CollaboratorForm } from '../ownerOps';
import { qrCodeSvg } from '../qrCode';

const text = (value: unknown) => (typeof value === 'string' ? value : '');

function clockOf(ms: unknown): string {
  const value = Number(ms);
  if (!Number.isFinite(value)) return '—';
  return new Date(value).toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

export function DevicesPanel({ status, onRevoke }: { status: WifiStatus; onRevoke(session: Record<string, unknown>): void }) {
  const sessions = status.sessions;
  return (
    <section class="kuvela-team-panel" aria-labelledby="titre-appareils" data-testid="panneau-appareils-connectes">
      <h3 id="titre-appareils">{`Appareils secondaires connectés (${sessions.length})`}</h3>
      {sessions.length === 0 ? (
        <p>
          Aucun collaborateur connecté pour le moment. Créez un collaborateur ci-dessous et partagez-lui son QR Code ou
          son lien d'invitation (15 min).
        </p>
      ) : (
        <div class="kuvela-team-table-wrap" tabIndex={0} aria-labelledby="titre-appareils">
          <table class="kuvela-team-table">
            <thead>
              <tr>
                <th scope="col">Collaborateur</th>
                <th scope="col">Rôle</th>
                <th scope="col">Appareil</th>
                <th scope="col">Dernière activité</th>
                <th scope="col">Action</th>
              </tr>
            </thead>
            <tbody>
              {sessions.map((s, i) => (
                <tr key={`${text(s.token)}-${i}`}>
                  <td>{`${text(s.nom_complet)} (${text(s.identifiant)})`}</td>
                  <td>{roleLabel(s.role)}</td>
                  <td>{text(s.device_label)}</td>
                  <td>{clockOf(s.derniere_activite_ms)}</td>
                  <td>
                    <button type="button" class="kuvela-btn kuvela-btn-danger" data-testid="btn-revoquer-appareil" onClick={() => onRevoke(s)}>
                      Révoquer cet appareil
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

export interface FormState extends CollaboratorForm {
  nomWifi: string;
}

const ROLE_CHOICES: ReadonlyArray<[string, string]> = [
  ['gestionnaire', 'Gestionnaire (écriture + suppression + audit)'],
  ['operateur', 'Opérateur (saisie, sans suppression)'],
  ['lecteur', 'Lecteur (consultation seule)'],
];

interface FormCardProps {
  form: FormState;
  busy: boolean;
  onChange(patch: Partial<FormState>): void;
  onSubmit(): void;
}

export function CollaboratorFormCard({ form, busy, onChange, onSubmit }: FormCardProps) {
  const field = (label: string, key: keyof FormState, extra: Record<string, unknown> = {}) => (
    <label class="kuvela-field">
      <span>{label}</span>
      <input
        class="kuvela-input"
        value={form[key]}
        onInput={(e) => {
          const value = e.currentTarget.value;
          onChange({ [key]: key === 'pin' ? value.replace(/\D/g, '').slice(0, 6) : value });
        }}
        {...extra}
      />
    </label>
  );
  return (
    <form
      class="kuvela-card kuvela-card-stack"
      aria-labelledby="titre-creer-collab"
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      <h3 id="titre-creer-collab">Créer un collaborateur & générer son invitation (15 min)</h3>
      <div class="kuvela-form-grid">
        {field('Nom complet *', 'nomComplet', { 'data-testid': 'collab-nom', autocomplete: 'off' })}
        {field('Identifiant *', 'identifiant', { 'data-testid': 'collab-id', autocomplete: 'off', autocapitalize: 'none' })}
        {field('PIN (6 chiffres) *', 'pin', {
          'data-testid': 'collab-pin',
          type: 'password',
          inputMode: 'numeric',
          maxLength: 6,
          autocomplete: 'new-password',
        })}
        {field('Mot de passe *', 'motDePasse', {
          'data-testid': 'collab-mdp',
          type: 'password',
          placeholder: '6 caractères min.',
          autocomplete: 'new-password',
        })}
        {field('N° WhatsApp', 'telephone', { 'data-testid': 'collab-whatsapp', type: 'tel', inputMode: 'tel' })}
        <label class="kuvela-field">
          <span>Rôle</span>
          <select
            class="kuvela-input"
            data-testid="collab-role"
            value={form.role}
            onChange={(e) => onChange({ role: e.currentTarget.value })}
          >
            {ROLE_CHOICES.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
        {field('Nom Wi-Fi', 'nomWifi', { 'data-testid': 'collab-nom-wifi' })}
      </div>
      <div class="kuvela-actions">
        <button type="submit" class="kuvela-btn kuvela-btn-primary" data-testid="btn-creer-collab" disabled={busy}>
          <Icon name="ajouter" size={18} />
          Créer collaborateur & invitation 15 min
        </button>
      </div>
    </form>
  );
}

interface InvitationCardProps {
  invitation: TeamInvitation;
  message: string;
  onCopyLink(): void;
  onCopyMessage(): void;
  onWhatsApp(): void;
}

export function InvitationCard({ invitation, message, onCopyLink, onCopyMessage, onWhatsApp }: InvitationCardProps) {
  return (
    <section class="kuvela-card kuvela-card-stack kuvela-invitation" data-testid="bloc-invitation" aria-label="Invitation générée">
      <div class="kuvela-invitation-text">
        <p>
          Code d'invitation 15 minutes :{' '}
          <strong class="kuvela-invitation-code" data-testid="code-invitation-genere">
            {invitation.code}
          </strong>
        </p>
        <p>
          Lien exact : <span class="kuvela-invitation-link" data-testid="lien-invitation-genere">{invitation.lien_local}</span>
        </p>
        <pre class="kuvela-invitation-message" data-testid="message-invitation-genere">
          {message}
        </pre>
        <div class="kuvela-actions">
          <button type="button" class="kuvela-btn" data-testid="btn-copier-lien-invitation" onClick={onCopyLink}>
            <Icon name="copier" size={18} />
            Copier le lien
          </button>
          <button type="button" class="kuvela-btn" data-testid="btn-copier-invitation" onClick={onCopyMessage}>
            <Icon name="copier" size={18} />
            Copier l'invitation
          </button>
          <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid="btn-whatsapp-invitation" onClick={onWhatsApp}>
            <Icon name="message" size={18} />
            Envoyer sur WhatsApp
          </button>
        </div>
      </div>
      <figure class="kuvela-invitation-qr">
        <img
          src={qrCodeSvg(invitation.lien_local, 200)}
          width={176}
          height={176}
          alt={`QR Code invitation ${invitation.code}`}
          data-testid="qr-invitation-wifi"
        />
        <figcaption>Scanner pour rejoindre</figcaption>
      </figure>
    </section>
  );
}

interface AccountsTableProps {
  accounts: readonly TeamAccount[];
  onReinvite(account: TeamAccount): void;
  onToggle(account: TeamAccount): void;
}

function Badge({ tone, children }: { tone: 'green' | 'orange' | 'red'; children: string }) {
  return <span class={`kuvela-team-badge kuvela-team-badge-${tone}`}>{children}</span>;
}

export function AccountsTable({ accounts, onReinvite, onToggle }: AccountsTableProps) {
  return (
    <section class="kuvela-card kuvela-card-stack" aria-labelledby="titre-comptes">
      <h3 id="titre-comptes">Comptes de l'équipe</h3>
      <div class="kuvela-team-table-wrap" tabIndex={0} aria-labelledby="titre-comptes">
        <table class="kuvela-team-table" data-testid="table-comptes-equipe">
          <thead>
            <tr>
              <th scope="col">Identifiant</th>
              <th scope="col">Nom</th>
              <th scope="col">Rôle</th>
              <th scope="col">Premier accès</th>
              <th scope="col">Statut</th>
              <th scope="col">Actions</th>
            </tr>
          </thead>
          <tbody>
            {accounts.map((a) => {
              const owner = a.role === 'proprietaire';
              return (
                <tr key={a.id} data-testid={`compte-${a.identifiant}`}>
                  <td>{a.identifiant}</td>
                  <td>{a.nom_complet}</td>
                  <td>{roleLabel(a.role)}</td>
                  <td>
                    {owner ? '—' : a.premier_acces === true ? <Badge tone="orange">À personnaliser</Badge> : <Badge tone="green">Personnalisé</Badge>}
                  </td>
                  <td>{a.actif === true ? <Badge tone="green">Actif</Badge> : <Badge tone="red">Révoqué</Badge>}</td>
                  <td class="kuvela-team-row-actions">
                    {owner ? (
                      'Maître'
                    ) : (
                      <>
                        {a.actif === true && (
                          <button type="button" class="kuvela-btn" data-testid={`btn-inviter-${a.identifiant}`} onClick={() => onReinvite(a)}>
                            Inviter (15 min)
                          </button>
                        )}
                        <button
                          type="button"
                          class={`kuvela-btn${a.actif === true ? ' kuvela-btn-danger' : ''}`}
                          data-testid={`btn-toggle-compte-${a.identifiant}`}
                          onClick={() => onToggle(a)}
                        >
                          {a.actif === true ? 'Révoquer' : 'Réactiver'}
                        </button>
                      </>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </section>
  );
}
