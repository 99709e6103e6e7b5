import { useState } from 'preact/hooks';
import { COUNTRIES, countryByCode, countryLabel, headerMentions, type OrganisationProfile } from '../../app';
import type { SectionProps } from './sectionTypes';

type TextKey = 'villeSignature' | 'signataireFonction' | 'signataireNom' | 'mentionsDroite';

export function IdentitySection({ shell, show }: SectionProps) {
  const profile = shell.profile;
  const [nameMissing, setNameMissing] = useState(false);
  const edit = (patch: Partial<OrganisationProfile>) => shell.adoptProfile({ ...profile, ...patch });
  const text = (label: string, key: TextKey, testId?: string) => (
    <label class="kuvela-field">
      <span>{label}</span>
      <input
        class="kuvela-input"
        data-testid={testId}
        value={profile[key]}
        onInput={(e) => edit({ [key]: e.currentTarget.value })}
      />
    </label>
  );
  const store = () => {
    const missing = profile.nomOrganisme.trim() === '';
    setNameMissing(missing);
    if (missing) return show("Le nom de l'entreprise est obligatoire : il figure en tête de chaque document.");
    void shell.saveProfile(profile).then((r) => show(r.message));
  };
  const chooseCountry = (code: string) => {
    const c = countryByCode(code);
    edit({ paysCode: c.code, devise: c.deviseAffichee, mentionsDroite: headerMentions(c) });
  };
  return (
    <section class="kuvela-card kuvela-card-stack kuvela-settings-card" data-testid="param-identite" aria-labelledby="titre-param-identite">
      <h3 id="titre-param-identite">Identité de votre entreprise et documents A4</h3>
      <div class="kuvela-form-grid">
        <label class="kuvela-field">
          <span>Entreprise *</span>
          <input
            class="kuvela-input"
            data-testid="param-nom-org"
            required
            aria-invalid={nameMissing}
            aria-describedby={nameMissing ? 'erreur-nom-org' : undefined}
            value={profile.nomOrganisme}
            onInput={(e) => {
              setNameMissing(false);
              edit({ nomOrganisme: e.currentTarget.value });
            }}
          />
          {nameMissing && (
            <span class="kuvela-error" id="erreur-nom-org">
              Saisissez le nom de l'entreprise.
            </span>
          )}
        </label>
        <label class="kuvela-field">
          <span>Pays & devise</span>
          <select class="kuvela-input" value={profile.paysCode} onChange={(e) => chooseCountry(e.currentTarget.value)}>
            {COUNTRIES.map((c) => (
              <option key={c.code} value={c.code}>
                {countryLabel(c)}
              </option>
            ))}
          </select>
        </label>
        {text('Ville signature', 'villeSignature')}
        {text('Fonction', 'signataireFonction')}
        {text('Signataire', 'signataireNom')}
        <label class="kuvela-field kuvela-settings-wide">
          <span>Mentions en-tête A4</span>
          <textarea
            class="kuvela-input kuvela-settings-textarea"
            rows={3}
            value={profile.mentionsDroite}
            onInput={(e) => edit({ mentionsDroite: e.currentTarget.value })}
          />
        </label>
      </div>
      <div class="kuvela-actions">
        <button
          type="button"
          class="kuvela-btn kuvela-btn-primary"
          data-testid="btn-sauver-structure"
          onClick={store}
        >
          Enregistrer l'identité
        </button>
      </div>
    </section>
  );
}
