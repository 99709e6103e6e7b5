import { useState } from 'preact/hooks';
import { clearSamples, generateSamples } from '../../core';
import { chosenFile } from '../../ui';
import { UpdateReminderDot } from '../../updates';
import { applyDisplayPrefs, defaultDisplayPrefs, readDisplayPrefs, type DisplayPrefs } from '../displayPrefs';
import type { BackupMode } from './BackupDialog';
import type { SectionProps } from './sectionTypes';

interface DisplaySectionProps extends SectionProps {
  openBackup(mode: BackupMode, file?: File): void;
}

export function DisplaySection({ shell, show, openBackup }: DisplaySectionProps) {
  const phone = shell.phoneLayout;
  const accountId = shell.account?.id ?? null;
  const unit = phone ? 'dp' : 'px';
  const [prefs, setPrefs] = useState<DisplayPrefs>(() => readDisplayPrefs(phone, accountId));
  const [busy, setBusy] = useState(false);

  const apply = (next: Partial<DisplayPrefs>) => setPrefs(applyDisplayPrefs(next, phone, accountId));
  const slide = (key: 'hauteurChampPx' | 'espacementLibellePx') => (e: Event) =>
    apply({ ...prefs, [key]: Number((e.currentTarget as HTMLInputElement).value), personnaliseParUtilisateur: true });

  const samples = async (work: () => Promise<string>) => {
    setBusy(true);
    try {
      show(await work());
    } catch {
      show("Échec de l'opération sur les exemples.");
    } finally {
      setBusy(false);
      shell.notifyDataChanged();
    }
  };

  const restoreChosen = (e: Event) => {
    const file = chosenFile(e);
    if (file) openBackup('restaurer', file);
  };

  return (
    <section class="kuvela-card kuvela-card-stack kuvela-settings-card" data-testid="param-affichage" aria-labelledby="titre-param-affichage">
      <h3 id="titre-param-affichage">Affichage des formulaires, sauvegardes chiffrées et mises à jour</h3>
      <div class="kuvela-form-grid">
        <label class="kuvela-field">
          <span>{`Hauteur (${prefs.hauteurChampPx} ${unit})`}</span>
          <input type="range" min={40} max={56} value={prefs.hauteurChampPx} data-testid="slider-hauteur-champs" onInput={slide('hauteurChampPx')} />
        </label>
        <label class="kuvela-field">
          <span>{`Écart libellé (${prefs.espacementLibellePx} ${unit})`}</span>
          <input type="range" min={2} max={16} value={prefs.espacementLibellePx} data-testid="slider-espacement-libelle" onInput={slide('espacementLibellePx')} />
        </label>
      </div>
      <div class="kuvela-settings-preview" data-testid="apercu-reglages-form">
        <h4>Aperçu immédiat (mémorisé pour votre compte)</h4>
        <label class="kuvela-field">
          <span>Exemple de libellé</span>
          <input
            class="kuvela-input"
            readOnly
            value={phone ? 'Saisie 40 dp / 2 dp — compacte et confortable' : 'Saisie confortable 16 px — hauteur et espacement appliqués'}
          />
        </label>
      </div>
      <div class="kuvela-actions kuvela-settings-buttons">
        <button type="button" class="kuvela-btn" data-testid="btn-reset-reglages-form" onClick={() => apply(defaultDisplayPrefs(phone))}>
          {phone ? 'Rétablir (40 dp / 2 dp)' : 'Rétablir les valeurs par défaut'}
        </button>
        <button type="button" class="kuvela-btn" data-testid="param-ouvrir-mises-a-jour" onClick={() => shell.openScreen('mises_a_jour')}>
          Mises à jour & Nouveautés
          <UpdateReminderDot />
        </button>
        <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid="btn-exporter-sauvegarde" onClick={() => openBackup('exporter')}>
          Exporter sauvegarde AES-256-GCM
        </button>
        <label class="kuvela-btn kuvela-file-btn" data-testid="label-restaurer-sauvegarde">
          Restaurer sauvegarde
          <input
            type="file"
            class="kuvela-sr-only"
            accept="application/json,.json"
            data-testid="input-restaurer-sauvegarde"
            onChange={(e) => void restoreChosen(e)}
          />
        </label>
        <button
          type="button"
          class="kuvela-btn"
          data-testid="btn-generer-exemples"
          disabled={busy}
          onClick={() => void samples(async () => `${await generateSamples(shell.identifiant)} exemples créés.`)}
        >
          Générer des exemples
        </button>
        <button
          type="button"
          class="kuvela-btn kuvela-btn-danger"
          data-testid="btn-effacer-exemples"
          disabled={busy}
          onClick={() =>
            void samples(async () => `${await clearSamples(shell.identifiant)} exemples supprimés (vos fiches réelles sont préservées).`)
          }
        >
          Effacer les exemples
        </button>
      </div>
    </section>
  );
}
