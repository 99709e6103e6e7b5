import { useEffect, useRef, useState } from 'preact/hooks';
import { APP_DISPLAY_NAME } from '../../bridge';
import { PUBLISHER_LOGO } from '../../app';
import { Icon } from '../../ui';
import { signIn, validateInvitationCode, type KnownAccount, type SignInFields } from './signIn';
import type { SignInAnswer } from './teamClient';

export interface JoinScreenProps {
  organisation: string;
  inviteCode: string;
  initialMessage: string;
  onSignedIn(answer: SignInAnswer): void;
}

type Tab = 'invitation' | 'connexion';

const EMPTY_FIELDS: SignInFields = {
  identifiant: '',
  motDePasse: '',
  pin: '',
  nouveauMdp: '',
  nouveauMdpConfirm: '',
  nouveauPin: '',
  nouveauPinConfirm: '',
};

const digits = (value: string) => value.replace(/\D/g, '').slice(0, 6);

interface SecretProps {
  id: string;
  label: string;
  value: string;
  pin?: boolean;
  error?: boolean;
  autocomplete: string;
  onChange(value: string): void;
}

function Secret({ id, label, value, pin, error, autocomplete, onChange }: SecretProps) {
  return (
    <label class="kuvela-field">
      <span>{label}</span>
      <input
        class={pin ? 'kuvela-input kuvela-pin-input' : 'kuvela-input'}
        data-testid={id}
        type="password"
        inputMode={pin ? 'numeric' : undefined}
        maxLength={pin ? 6 : undefined}
        placeholder={pin ? '••••••' : undefined}
        autocomplete={autocomplete}
        aria-invalid={error || undefined}
        aria-describedby={error ? 'erreur-rejoindre' : undefined}
        value={value}
        onInput={(e) => onChange(pin ? digits(e.currentTarget.value) : e.currentTarget.value)}
      />
    </label>
  );
}

export function JoinScreen({ organisation, inviteCode, initialMessage, onSignedIn }: JoinScreenProps) {
  const [tab, setTab] = useState<Tab>('invitation');
  const [code, setCode] = useState(() => digits(inviteCode));
  const [fields, setFields] = useState<SignInFields>(EMPTY_FIELDS);
  const [known, setKnown] = useState<KnownAccount | null>(null);
  const [error, setError] = useState(initialMessage);
  const [info, setInfo] = useState('');
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<[number, number] | null>(null);
  const titleRef = useRef<HTMLHeadingElement>(null);

  useEffect(() => setError(initialMessage), [initialMessage]);
  useEffect(() => titleRef.current?.focus(), [tab]);

  const set = (key: keyof SignInFields) => (value: string) => setFields((f) => ({ ...f, [key]: value }));
  const firstAccess = known?.premierAcces === true;
  const hasPassword = known ? known.aMotDePasse : true;
  const invitationAccepted = known !== null && known.code !== '';
  // Signing in after an accepted code is still the invitation's way in: its tab stays lit.
  const litTab: Tab = invitationAccepted ? 'invitation' : tab;

  const showInvitationTab = () => {
    setTab('invitation');
    setError('');
  };
  const showSignInTab = () => {
    setTab('connexion');
    setKnown(null);
    setError('');
  };

  const submitCode = async () => {
    setError('');
    setInfo('');
    setBusy(true);
    const outcome = await validateInvitationCode(code);
    setBusy(false);
    if (!outcome.ok) return setError(outcome.message);
    setKnown(outcome.known);
    setFields({ ...EMPTY_FIELDS, identifiant: outcome.known.identifiant });
    setInfo(outcome.info);
    setTab('connexion');
  };

  const submitSignIn = async () => {
    setError('');
    setBusy(true);
    const outcome = await signIn(fields, known, (done, total) => setProgress([done, total]));
    setBusy(false);
    setProgress(null);
    if (outcome.ok) return onSignedIn(outcome.answer);
    if (outcome.known) setKnown(outcome.known);
    setError(outcome.message);
  };

  const title = tab === 'invitation' ? "Rejoindre l'équipe" : 'Connexion collaborateur';
  return (
    <section class="kuvela-card kuvela-join" data-testid="ecran-rejoindre-equipe" aria-busy={busy}>
      <div class="kuvela-join-head">
        <div class="kuvela-join-logos">
          <img src="./favicon.svg" alt={`Logo HDR ${APP_DISPLAY_NAME}`} width={48} height={48} />
          <span class="kuvela-logo-chip">
            <img src={PUBLISHER_LOGO} alt="Logo officiel KUVELA" height={32} />
          </span>
        </div>
        <h2 tabIndex={-1} ref={titleRef}>
          {title}
        </h2>
        <p>
          {APP_DISPLAY_NAME} · {organisation || 'Réseau Wi-Fi local de l\'équipe'}
        </p>
      </div>
      <div class="kuvela-join-tabs" role="group" aria-label="Mode d'accès">
        <button
          type="button"
          class={`kuvela-btn${litTab === 'invitation' ? ' kuvela-btn-primary' : ''}`}
          aria-pressed={litTab === 'invitation'}
          data-testid="onglet-rejoindre-invite"
          onClick={showInvitationTab}
        >
          <Icon name="equipe" size={18} />
          Code d'invitation (15 min)
        </button>
        <button
          type="button"
          class={`kuvela-btn${litTab === 'connexion' ? ' kuvela-btn-primary' : ''}`}
          aria-pressed={litTab === 'connexion'}
          data-testid="onglet-connexion-directe"
          onClick={showSignInTab}
        >
          <Icon name="cadenas" size={18} />
          Connexion directe
        </button>
      </div>
      {info && (
        <p class="kuvela-info-box" data-testid="info-rejoindre" role="status">
          {info}
        </p>
      )}
      {error && (
        <p class="kuvela-error" id="erreur-rejoindre" data-testid="erreur-rejoindre" role="alert">
          {error}
        </p>
      )}
      {/* Keyed so that the two forms never share an element: the code's input, reused as the
          identifier's, would keep a maximum length of 0 once its own limit was taken off. */}
      {tab === 'invitation' ? (
        <form
          key="code"
          class="kuvela-join-form"
          data-testid="form-rejoindre-code"
          onSubmit={(e) => {
            e.preventDefault();
            void submitCode();
          }}
        >
          <p>Saisissez le code d'invitation à 6 chiffres (valable 15 minutes) communiqué par le Propriétaire de l'appareil maître.</p>
          <label class="kuvela-field">
            <span>Code d'invitation à 6 chiffres *</span>
            <input
              class="kuvela-input kuvela-pin-input"
              data-testid="wifi-input-code"
              inputMode="numeric"
              autocomplete="one-time-code"
              maxLength={6}
              placeholder="000000"
              aria-invalid={error ? true : undefined}
              aria-describedby={error ? 'erreur-rejoindre' : undefined}
              value={code}
              onInput={(e) => setCode(digits(e.currentTarget.value))}
            />
          </label>
          <button type="submit" class="kuvela-btn kuvela-btn-primary" data-testid="btn-verifier-invitation-wifi" disabled={busy}>
            {busy ? 'Vérification en cours...' : "Valider le code d'invitation"}
          </button>
        </form>
      ) : (
        <form
          key="connexion"
          class="kuvela-join-form"
          data-testid="form-connexion-collaborateur"
          onSubmit={(e) => {
            e.preventDefault();
            void submitSignIn();
          }}
        >
          {known?.nom && (
            <p>
              Collaborateur : <strong>{known.nom}</strong>
            </p>
          )}
          <label class="kuvela-field">
            <span>Identifiant collaborateur *</span>
            <input
              class="kuvela-input"
              data-testid="wifi-login-identifiant"
              autocomplete="username"
              autocapitalize="none"
              readOnly={invitationAccepted}
              value={fields.identifiant}
              onInput={(e) => {
                set('identifiant')(e.currentTarget.value);
                if (!invitationAccepted) setKnown(null);
              }}
            />
          </label>
          {hasPassword && (
            <Secret
              id="wifi-login-mdp"
              label={firstAccess ? 'Mot de passe initial (remis par le Propriétaire) *' : 'Mot de passe personnel *'}
              autocomplete="current-password"
              value={fields.motDePasse}
              onChange={set('motDePasse')}
            />
          )}
          <Secret
            id="wifi-login-pin"
            label={firstAccess ? 'Code PIN initial à 6 chiffres *' : 'Code PIN personnel à 6 chiffres *'}
            pin
            autocomplete="off"
            value={fields.pin}
            onChange={set('pin')}
          />
          {firstAccess && (
            <fieldset class="kuvela-join-first" data-testid="bloc-personnalisation-premier-acces">
              <legend>Premier accès — Personnalisation obligatoire</legend>
              <Secret id="wifi-new-mdp" label="Nouveau mot de passe personnel (6+ car.) *" autocomplete="new-password" value={fields.nouveauMdp} onChange={set('nouveauMdp')} />
              <Secret id="wifi-new-mdp-confirm" label="Confirmer le nouveau mot de passe *" autocomplete="new-password" value={fields.nouveauMdpConfirm} onChange={set('nouveauMdpConfirm')} />
              <Secret id="wifi-new-pin" label="Nouveau PIN (6 chiffres) *" pin autocomplete="off" value={fields.nouveauPin} onChange={set('nouveauPin')} />
              <Secret id="wifi-new-pin-confirm" label="Confirmer le nouveau PIN *" pin autocomplete="off" value={fields.nouveauPinConfirm} onChange={set('nouveauPinConfirm')} />
            </fieldset>
          )}
          {progress && (
            <div class="kuvela-join-progress" role="status" data-testid="progression-connexion">
              <progress max={progress[1]} value={progress[0]} aria-label="Calcul sécurisé des empreintes" />
              <span>
                Calcul sécurisé des empreintes : {progress[0]} / {progress[1]}
              </span>
            </div>
          )}
          <button type="submit" class="kuvela-btn kuvela-btn-primary" data-testid="btn-connexion-collaborateur-wifi" disabled={busy}>
            <Icon name="cadenas" size={18} />
            {busy
              ? 'Authentification sécurisée...'
              : firstAccess
                ? 'Enregistrer mes accès et ouvrir l\'application'
                : "Se connecter à l'équipe"}
          </button>
        </form>
      )}
    </section>
  );
}
