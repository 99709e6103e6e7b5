import { useEffect, useRef, useState } from 'preact/hooks';
import { deriveSecretHash, fitTextToWidth, type TeamAccount } from '../core';
import { APP_ICON, APP_NAME } from '../app';
import { clearAttempts, readAttempts, recordFailure } from './pinAttempts';
import { remainingWaitMs, waitMessage } from './pinDelay';
import { unlockCandidates } from './sessionLock';
import { applyTheme, readTheme } from './theme';

interface UnlockScreenProps {
  accounts: TeamAccount[];
  reason: string;
  onUnlocked(account: TeamAccount): void;
}

const PIN_LENGTH = 6;
const NO_IDENTIFIER = 'Sélectionnez ou saisissez votre identifiant.';
const UNKNOWN_IDENTIFIER = 'Identifiant introuvable sur cet appareil.';
const REVOKED = 'Ce compte a été révoqué par le Propriétaire.';
/** Messages about the account field rather than the PIN. */
const IDENTIFIER_MESSAGES = new Set([NO_IDENTIFIER, UNKNOWN_IDENTIFIER, REVOKED]);
const KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

function pinStatus(pin: string, checking: boolean, wrong: boolean): string {
  if (checking) return 'Vérification sécurisée…';
  if (wrong) return 'Code PIN erroné — saisissez vos 6 chiffres';
  if (pin.length === 0) return 'Saisissez vos 6 chiffres';
  if (pin.length < PIN_LENGTH) return `Saisie en cours : ${pin.length} / 6 chiffres`;
  return '6 / 6 chiffres saisis — prêt à déverrouiller';
}

function useFittedTitle() {
  const ref = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    const fit = () => ref.current && fitTextToWidth(ref.current, 13.5, 20);
    fit();
    window.addEventListener('resize', fit);
    return () => window.removeEventListener('resize', fit);
  }, []);
  return ref;
}

function useWaitCountdown(): [number, (until: number) => void] {
  const [until, setUntil] = useState(() => readAttempts().jusqua);
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (remainingWaitMs(until, Date.now()) === 0) return;
    const timer = window.setInterval(() => setNow(Date.now()), 250);
    return () => window.clearInterval(timer);
  }, [until]);
  const restart = (next: number) => {
    setNow(Date.now());
    setUntil(next);
  };
  return [remainingWaitMs(until, now), restart];
}

export function UnlockScreen({ accounts, reason, onUnlocked }: UnlockScreenProps) {
  const offered = unlockCandidates(accounts);
  const [identifiant, setIdentifiant] = useState(offered[0]?.identifiant ?? '');
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState('');
  const [wrongPin, setWrongPin] = useState(false);
  const [checking, setChecking] = useState(false);
  const [waitMs, setWaitUntil] = useWaitCountdown();
  const titleRef = useFittedTitle();
  const pinRef = useRef<HTMLInputElement>(null);
  const identifierRef = useRef<HTMLInputElement & HTMLSelectElement>(null);
  // The PIN is what a returning user types: start there, and come back there after a wrong one.
  useEffect(() => pinRef.current?.focus(), [wrongPin]);

  useEffect(() => applyTheme(readTheme()), []);

  const changePin = (next: string) => {
    setPin(next.replace(/\D/g, '').slice(0, PIN_LENGTH));
    setMessage('');
    setWrongPin(false);
  };

  const check = async () => {
    if (checking) return;
    const wanted = identifiant.trim().toLowerCase();
    if (!wanted) {
      identifierRef.current?.focus();
      return setMessage(NO_IDENTIFIER);
    }
    if (!/^\d{6}$/.test(pin)) {
      pinRef.current?.focus();
      return setMessage('Saisissez votre code PIN personnel à 6 chiffres.');
    }
    if (remainingWaitMs(readAttempts().jusqua, Date.now()) > 0) return setMessage('');
    const account = accounts.find((a) => a.identifiant.trim().toLowerCase() === wanted);
    if (!account) {
      identifierRef.current?.focus();
      return setMessage(UNKNOWN_IDENTIFIER);
    }
    if (account.actif !== true) return setMessage(REVOKED);
    setChecking(true);
    setMessage('');
    let matches = false;
    try {
      matches = (await deriveSecretHash(pin, account.sel_hex)) === account.pin_hash_hex;
    } catch {
      matches = false;
    }
    setChecking(false);
    if (matches) {
      clearAttempts();
      onUnlocked(account);
      return;
    }
    setWaitUntil(recordFailure(Date.now()).jusqua);
    setPin('');
    setWrongPin(true);
    setMessage('Code PIN incorrect. Veuillez réessayer.');
  };

  const canSubmit = pin.length === PIN_LENGTH && !checking && waitMs === 0;
  const identifierWrong = message !== '' && IDENTIFIER_MESSAGES.has(message);
  const pinWrong = wrongPin || (message !== '' && !identifierWrong);
  const identifierInput =
    offered.length > 1 ? (
      <select
        ref={identifierRef}
        id="login-identifiant"
        class="kuvela-input"
        required
        aria-invalid={identifierWrong || undefined}
        aria-describedby={identifierWrong ? 'message-connexion' : undefined}
        data-testid="login-identifiant"
        value={identifiant}
        onChange={(e) => {
          setIdentifiant(e.currentTarget.value);
          setMessage('');
        }}
      >
        {offered.map((a) => (
          <option key={a.id} value={a.identifiant}>
            {`${a.nom_complet} (${a.identifiant})`}
          </option>
        ))}
      </select>
    ) : (
      <input
        ref={identifierRef}
        id="login-identifiant"
        class="kuvela-input"
        required
        aria-invalid={identifierWrong || undefined}
        aria-describedby={identifierWrong ? 'message-connexion' : undefined}
        data-testid="login-identifiant"
        autocomplete="username"
        value={identifiant}
        onInput={(e) => {
          setIdentifiant(e.currentTarget.value);
          setMessage('');
        }}
      />
    );

  return (
    <section class="kuvela-unlock kuvela-card" data-testid="ecran-connexion">
      <div class="kuvela-unlock-head">
        <img src={APP_ICON} alt={`Logo ${APP_NAME}`} data-testid="logo-unique-connexion" />
        <h2 class="kuvela-unlock-title" ref={titleRef}>
          {APP_NAME}
        </h2>
        <p class="kuvela-unlock-reason">{reason || 'Session verrouillée — Déverrouillage local par PIN'}</p>
      </div>
      <form
        class="kuvela-unlock-form"
        onSubmit={(e) => {
          e.preventDefault();
          void check();
        }}
      >
        <div class="kuvela-unlock-main">
          <label class="kuvela-field">
            <span>Compte *</span>
            {identifierInput}
          </label>
          <label class="kuvela-field">
            <span>Code PIN (6 chiffres) *</span>
            <input
              ref={pinRef}
              class="kuvela-input kuvela-pin-input"
              required
              aria-invalid={pinWrong || undefined}
              aria-describedby={pinWrong && message ? 'message-connexion' : 'statut-pin'}
              data-testid="login-pin"
              type="password"
              inputMode="numeric"
              autocomplete="current-password"
              maxLength={PIN_LENGTH}
              placeholder="••••••"
              value={pin}
              onInput={(e) => changePin(e.currentTarget.value)}
            />
          </label>
          <div class="kuvela-pin-dots" aria-hidden="true">
            {Array.from({ length: PIN_LENGTH }, (_, i) => (
              <span key={i} class={i < pin.length ? 'kuvela-dot-on' : ''} />
            ))}
          </div>
          {/* After a wrong PIN the alert below says it; the status line must not say it a second time. */}
          <p id="statut-pin" class={`kuvela-pin-status${wrongPin ? ' kuvela-pin-error' : ''}`} aria-live={wrongPin ? 'off' : 'polite'}>
            {pinStatus(pin, checking, wrongPin)}
          </p>
          {message && (
            <p id="message-connexion" class="kuvela-error" role="alert" data-testid="message-connexion">
              {message}
            </p>
          )}
          {waitMs > 0 && (
            <p class="kuvela-error" role="status" data-testid="attente-pin">
              {waitMessage(waitMs)}
            </p>
          )}
          <button
            type="submit"
            class="kuvela-btn kuvela-btn-primary"
            data-testid="bouton-deverrouiller"
            disabled={checking || waitMs > 0}
          >
            {checking ? 'Vérification...' : "Déverrouiller l'application"}
          </button>
        </div>
        <PinKeypad pin={pin} canSubmit={canSubmit} onChange={changePin} onSubmit={() => void check()} />
      </form>
    </section>
  );
}

interface KeypadProps {
  pin: string;
  canSubmit: boolean;
  onChange(pin: string): void;
  onSubmit(): void;
}

function PinKeypad({ pin, canSubmit, onChange, onSubmit }: KeypadProps) {
  return (
    <div class="kuvela-keypad" role="group" aria-label="Clavier numérique PIN" data-testid="clavier-pin-tactile">
      {KEYS.map((k) => (
        <button type="button" key={k} data-testid={`touche-pin-${k}`} onClick={() => onChange(pin + k)}>
          {k}
        </button>
      ))}
      <button
        type="button"
        class="kuvela-key-small"
        aria-label="Effacer le dernier chiffre"
        data-testid="touche-pin-effacer"
        onClick={() => onChange(pin.slice(0, -1))}
      >
        Effacer
      </button>
      <button type="button" data-testid="touche-pin-0" onClick={() => onChange(pin + '0')}>
        0
      </button>
      <button type="button" class="kuvela-key-ok kuvela-key-small" data-testid="touche-pin-ok" disabled={!canSubmit} onClick={onSubmit}>
        OK
      </button>
    </div>
  );
}
