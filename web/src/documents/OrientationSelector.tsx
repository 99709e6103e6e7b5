import { orientationName, recommendedOrientation } from './geometry';
import type { DocumentKind, Orientation } from './types';

interface OrientationSelectorProps {
  valeur: Orientation;
  typeDocument: DocumentKind;
  onChange(orientation: Orientation): void;
  compact?: boolean;
  testIdPrefix?: string;
  /** Accessible name of the group. */
  groupLabel?: string;
}

const CHOICES: ReadonlyArray<[Orientation, string]> = [
  ['portrait', 'Portrait'],
  ['landscape', 'Paysage'],
];

export function OrientationSelector({
  valeur,
  typeDocument,
  onChange,
  compact = false,
  testIdPrefix = 'orientation',
  groupLabel = 'Orientation du document A4 (impression et PDF)',
}: OrientationSelectorProps) {
  return (
    <div
      role="radiogroup"
      aria-label={groupLabel}
      class={compact ? 'kuvela-orient kuvela-orient-compact' : 'kuvela-orient'}
      data-testid={`${testIdPrefix}-selecteur`}
    >
      <span class="kuvela-orient-label">Orientation :</span>
      {CHOICES.map(([value, label]) => (
        <button
          key={value}
          type="button"
          role="radio"
          aria-checked={valeur === value}
          class={valeur === value ? 'kuvela-orient-btn kuvela-orient-on' : 'kuvela-orient-btn'}
          data-testid={`${testIdPrefix}-${value}`}
          onClick={() => onChange(value)}
        >
          {label}
        </button>
      ))}
      {!compact && <span class="kuvela-orient-hint">(Recommandé : {orientationName(recommendedOrientation(typeDocument))})</span>}
    </div>
  );
}
