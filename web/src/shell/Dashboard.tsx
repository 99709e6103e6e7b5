import { useState } from 'preact/hooks';
import { generateSamples, MODULES, roleLabel } from '../core';
import { focusScreenHeading, Icon, lazyComponent } from '../ui';
import { countryByCode, totalOf, useShell } from '../app';
import { showSampleButton } from './menuEntries';
import { SynthesisButton } from './SynthesisButton';

// The main device's version card belongs to the updates, which a phone never loads.
const InstalledVersionCard = lazyComponent(() => import('./onDemand/VersionCard').then((m) => m.InstalledVersionCard));

export function Dashboard() {
  const api = useShell();
  const [busy, setBusy] = useState(false);
  const [samplesFailed, setSamplesFailed] = useState(false);
  const [sampleStatus, setSampleStatus] = useState('');
  const known = api.recordCountsKnown;
  const total = totalOf(api.recordCounts);
  const figure = (n: number | undefined) => (known ? String(n ?? 0) : '…');
  const country = countryByCode(api.profile.paysCode).nom;
  const fullName = api.account?.nom_complet || api.identifiant;
  const role = roleLabel(api.role);

  const loadSamples = async () => {
    setBusy(true);
    setSamplesFailed(false);
    setSampleStatus('Création des exemples en cours…');
    try {
      await generateSamples(api.identifiant);
      setSampleStatus('Exemples chargés dans les cinq modules.');
    } catch {
      setSamplesFailed(true);
      setSampleStatus('');
    } finally {
      setBusy(false);
      api.notifyDataChanged();
      // The button goes away once there are records: keep the keyboard user on this screen.
      requestAnimationFrame(() => {
        if (document.activeElement === document.body) focusScreenHeading();
      });
    }
  };

  return (
    <section class="kuvela-screen" data-testid="ecran-accueil">
      {!api.collaborator && <InstalledVersionCard onReadNotes={() => api.openScreen('mises_a_jour')} />}
      <div class="kuvela-dash-head">
        <h2>Tableau de bord — {api.profile.nomOrganisme}</h2>
        <p class="kuvela-dash-line" data-testid="ligne-session">
          {country} · {api.profile.devise} · Session : <strong>{fullName}</strong> ({role})
        </p>
        <div class="kuvela-chips">
          <span class="kuvela-chip">
            {country} · {api.profile.devise}
          </span>
          <span class="kuvela-chip">
            {fullName} ({role})
          </span>
        </div>
      </div>
      <p class="kuvela-dash-status" role="status" data-testid="statut-exemples-accueil">
        {sampleStatus}
      </p>
      {samplesFailed && (
        <p class="kuvela-error" role="alert" data-testid="erreur-exemples-accueil">
          Les exemples n'ont pas pu être créés : la base locale n'a pas accepté l'écriture. Réessayez.
        </p>
      )}
      {api.recordCountsFailed && (
        <p class="kuvela-error" role="alert" data-testid="erreur-compteurs-accueil">
          Les compteurs n'ont pas pu être lus : la base locale ne répond pas.
        </p>
      )}
      <div class="kuvela-actions" style={{ justifyContent: 'flex-start' }}>
        {known && showSampleButton(total, api.collaborator, api.permissions) && (
          <button
            type="button"
            class="kuvela-btn kuvela-btn-gold"
            data-testid="charger-exemples-accueil"
            disabled={busy}
            onClick={() => void loadSamples()}
          >
            <Icon name="ajouter" size={18} />
            Charger des exemples (5 modules)
          </button>
        )}
        <SynthesisButton />
        <button type="button" class="kuvela-btn" data-testid="btn-guide-accueil" onClick={() => api.openScreen('aide')}>
          <Icon name="aide" size={18} />
          Guide interactif
        </button>
      </div>
      <div class="kuvela-kpis">
        <div class="kuvela-kpi kuvela-card">
          <span>Total enregistrements</span>
          <strong data-testid="kpi-total-fiches">{figure(total)}</strong>
        </div>
        <div class="kuvela-kpi kuvela-card">
          <span>Modules intégrés</span>
          <strong>{MODULES.length}</strong>
        </div>
      </div>
      <h3 class="kuvela-section-title">Accès rapide aux cinq modules</h3>
      <div class="kuvela-quick">
        {MODULES.map((mod) => (
          <button
            type="button"
            key={mod.id}
            class="kuvela-card"
            data-testid={`acces-${mod.id}`}
            onClick={() => api.openModule(mod.id)}
          >
            <span class="kuvela-quick-icon">
              <Icon name={mod.icone} size={22} />
            </span>
            <span class="kuvela-quick-name">{api.phoneLayout ? mod.nomCourt : mod.nom}</span>
            <span class="kuvela-badge" data-testid={`compte-${mod.id}`}>
              {figure(api.recordCounts[mod.id])}
            </span>
          </button>
        ))}
      </div>
    </section>
  );
}
