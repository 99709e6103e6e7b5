import { useEffect, useState } from 'preact/hooks';
import { checkOwnerInput, clearDraft, loadDraft, saveDraft, type AssistantDraft } from './assistantDraft';
import { APP_ICON, APP_NAME, COUNTRIES, countryLabel, profileFromAssistant, type OrganisationProfile } from '../app';

interface SetupAssistantProps {
  /** Creates the owner; resolves with an error text when that failed. */
  onCreate(identifiant: string, pin: string, profile: OrganisationProfile): Promise<string | null>;
}

type TextField = Exclude<keyof AssistantDraft, 'etape'>;

export function SetupAssistant({ onCreate }: SetupAssistantProps) {
  const [draft, setDraft] = useState<AssistantDraft>(loadDraft);
  const [pin, setPin] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => saveDraft(draft), [draft]);

  const set = (field: TextField) => (e: Event) => {
    const value = (e.currentTarget as HTMLInputElement | HTMLSelectElement).value;
    setDraft((d) => ({ ...d, [field]: value }));
  };

  const submit = async (e: Event) => {
    e.preventDefault();
    if (busy) return;
    const check = checkOwnerInput(draft.identifiant, pin);
    if (!check.ok) return setError(check.message);
    setError('');
    setBusy(true);
    const failure = await onCreate(draft.identifiant, pin, profileFromAssistant(draft));
    setBusy(false);
    if (failure) return setError(failure);
    clearDraft();
  };

  const field = (label: string, key: TextField, testId?: string, basis?: string) => (
    <label class="kuvela-field" style={basis ? { flex: `0 1 ${basis}` } : undefined}>
      <span>{label}</span>
      <input class="kuvela-input" data-testid={testId} value={draft[key]} onInput={set(key)} />
    </label>
  );

  const submitButton = (
    <button type="submit" class="kuvela-btn kuvela-btn-primary" data-testid="bouton-creer-proprietaire" disabled={busy}>
      Créer le compte et démarrer
    </button>
  );

  return (
    <form class="kuvela-assistant kuvela-card" data-testid="assistant-initialisation" onSubmit={submit}>
      <div class="kuvela-assistant-head">
        <img src={APP_ICON} alt="" />
        <div class="kuvela-head-text">
          <h2 title={APP_NAME}>{APP_NAME}</h2>
          <p>Initialisation de l'appareil maître</p>
        </div>
      </div>
      <div class="kuvela-steps" aria-hidden="true">
        <span class="kuvela-step-on" />
        <span class={draft.etape === 2 ? 'kuvela-step-on' : ''} />
      </div>
      {draft.etape === 1 ? (
        <div class="kuvela-form-grid">
          {field('Identifiant du Propriétaire *', 'identifiant', 'champ-identifiant')}
          <label class="kuvela-field">
            <span>Code PIN personnel (6 chiffres) *</span>
            <input
              class="kuvela-input"
              data-testid="champ-pin"
              type="password"
              inputMode="numeric"
              autocomplete="new-password"
              maxLength={6}
              value={pin}
              onInput={(e) => setPin(e.currentTarget.value.replace(/\D/g, '').slice(0, 6))}
            />
          </label>
          <label class="kuvela-field">
            <span>Pays et devise (CFA / RDC hors ligne) *</span>
            <select class="kuvela-input" data-testid="champ-pays" value={draft.paysCode} onChange={set('paysCode')}>
              {COUNTRIES.map((c) => (
                <option key={c.code} value={c.code}>
                  {countryLabel(c)}
                </option>
              ))}
            </select>
          </label>
        </div>
      ) : (
        <div class="kuvela-form-grid">
          <div class="kuvela-form-row">
            {field('Nom de votre structure', 'nomOrganisme', 'champ-nom-structure', '65%')}
            {field('Ville de signature', 'villeSignature', 'champ-ville-signature', '35%')}
          </div>
          <div class="kuvela-form-row">
            {field('Nom complet du signataire', 'signataireNom', 'champ-signataire-nom', '60%')}
            {field('Fonction du signataire', 'signataireFonction', 'champ-signataire-fonction', '40%')}
          </div>
        </div>
      )}
      {error && (
        <p class="kuvela-error" role="alert" data-testid="erreur-assistant">
          {error}
        </p>
      )}
      <div class="kuvela-actions">
        {draft.etape === 1 ? (
          <button
            type="button"
            class="kuvela-btn"
            data-testid="bouton-etape-structure"
            onClick={() => setDraft((d) => ({ ...d, etape: 2 }))}
          >
            Configurer ma structure
          </button>
        ) : (
          <button
            type="button"
            class="kuvela-btn"
            data-testid="bouton-etape-precedente"
            onClick={() => setDraft((d) => ({ ...d, etape: 1 }))}
          >
            Précédent
          </button>
        )}
        {submitButton}
      </div>
    </form>
  );
}
