import { useRef } from 'preact/hooks';
import type { OrganisationProfile } from '../../app';
import { imageForDocuments } from './scaleImage';
import type { SectionProps } from './sectionTypes';

interface VisualLine {
  image: 'logoDataUrl' | 'signatureDataUrl' | 'cachetDataUrl';
  flag: 'afficherLogo' | 'apposerSignature' | 'apposerCachet';
  importLabel: string;
  flagLabel: string;
  alt: string;
  maxWidth: number;
  testId: string;
}

const LINES: readonly VisualLine[] = [
  { image: 'logoDataUrl', flag: 'afficherLogo', importLabel: 'Importer mon logo', flagLabel: 'Afficher mon logo sur les PDF', alt: 'Aperçu logo', maxWidth: 80, testId: 'logo' },
  { image: 'signatureDataUrl', flag: 'apposerSignature', importLabel: 'Importer ma signature', flagLabel: 'Apposer ma signature', alt: 'Aperçu signature', maxWidth: 80, testId: 'signature' },
  { image: 'cachetDataUrl', flag: 'apposerCachet', importLabel: 'Importer mon cachet', flagLabel: 'Apposer mon cachet', alt: 'Aperçu cachet', maxWidth: 44, testId: 'cachet' },
];

export function VisualsSection({ shell, show }: SectionProps) {
  const profile = shell.profile;
  // An import ends seconds after its choice (a large photo is decoded and scaled): it
  // must add its image to the profile as it is then, not as it was when the file was chosen.
  const latest = useRef(profile);
  latest.current = profile;
  const save = (patch: Partial<OrganisationProfile>, message?: string) => {
    latest.current = { ...latest.current, ...patch };
    void shell.saveProfile(latest.current, message).then((r) => show(r.message));
  };

  const importImage = async (line: VisualLine, input: HTMLInputElement) => {
    const file = input.files?.[0];
    input.value = '';
    if (!file) return;
    const url = await imageForDocuments(file);
    if (!url) return show('Impossible de charger ce fichier image.');
    save({ [line.image]: url, [line.flag]: true }, 'Visuel importé et activé pour vos documents A4.');
  };

  return (
    <section class="kuvela-card kuvela-card-stack kuvela-settings-card" data-testid="param-visuels" aria-labelledby="titre-param-visuels">
      <h3 id="titre-param-visuels">Logo, signature et cachet client sur vos documents A4 (UNI-17)</h3>
      {LINES.map((line) => (
        <div class="kuvela-visual-line" key={line.image}>
          <label class="kuvela-btn kuvela-file-btn">
            {line.importLabel}
            <input
              type="file"
              class="kuvela-sr-only"
              accept="image/png,image/jpeg,image/webp"
              data-testid={`input-importer-${line.testId}`}
              onChange={(e) => void importImage(line, e.currentTarget)}
            />
          </label>
          <label class="kuvela-check">
            <input
              type="checkbox"
              data-testid={`case-${line.testId}`}
              checked={profile[line.flag]}
              onChange={(e) => save({ [line.flag]: e.currentTarget.checked })}
            />
            {line.flagLabel}
          </label>
          {profile[line.image] && (
            <img class="kuvela-visual-thumb" src={profile[line.image]} alt={line.alt} style={{ maxWidth: `${line.maxWidth}px` }} />
          )}
        </div>
      ))}
      <div class="kuvela-actions">
        <button
          type="button"
          class="kuvela-btn"
          data-testid="btn-retour-manuscrit"
          onClick={() =>
            save(
              { apposerSignature: false, apposerCachet: false },
              'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.',
            )
          }
        >
          Retour au manuscrit
        </button>
      </div>
    </section>
  );
}
