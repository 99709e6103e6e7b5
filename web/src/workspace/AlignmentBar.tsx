// The toolbar that sets the alignment and padding of the wide table's cells,
// shared with the module's list documents.

import type { CellAlignment, Density, HAlign, TableAlignmentPrefs, VAlign } from '../documents';

export type AlignScope = 'cellule' | 'colonne';

export interface AlignTarget {
  /** A record id, or the heading row. */
  ligne: string;
  cle: string;
  libelle: string;
  type: string;
  /** Row number counted from 1; absent for the heading. */
  numero?: number;
}

interface AlignmentBarProps {
  target: AlignTarget | null;
  scope: AlignScope;
  inForce: Required<CellAlignment>;
  onScope(scope: AlignScope): void;
  onChoice(part: keyof CellAlignment, value: string): void;
  onReset(): void;
}

const H: ReadonlyArray<[HAlign, string]> = [['left', 'Gauche'], ['center', 'Centré'], ['right', 'Droite']];
const V: ReadonlyArray<[VAlign, string]> = [['top', 'Haut'], ['middle', 'Milieu'], ['bottom', 'Bas']];
const PAD: ReadonlyArray<[Density, string]> = [['compact', 'Compact'], ['normal', 'Normal'], ['confort', 'Confort']];

export function targetLabel(target: AlignTarget | null): string {
  if (!target) return 'Cliquez sur une cellule du tableau';
  return target.numero === undefined ? `En-tête · ${target.libelle}` : `Ligne ${target.numero} · ${target.libelle}`;
}

/** The stored prefs after one choice: for the target's column or cell, or the table's density. */
export function applyChoice(prefs: TableAlignmentPrefs, target: AlignTarget | null, scope: AlignScope, part: keyof CellAlignment, value: string): TableAlignmentPrefs {
  if (!target) return part === 'pad' ? { ...prefs, densiteGlobale: value as Density } : prefs;
  if (scope === 'colonne') return { ...prefs, colonnes: { ...prefs.colonnes, [target.cle]: { ...prefs.colonnes[target.cle], [part]: value } } };
  const key = `${target.ligne}::${target.cle}`;
  return { ...prefs, cellules: { ...prefs.cellules, [key]: { ...prefs.cellules[key], [part]: value } } };
}

function Choice<T extends string>(props: { label: string; part: string; items: ReadonlyArray<[T, string]>; current: T; disabled: boolean; onPick(value: T): void }) {
  return (
    <div class="kuvela-ws-align-group" role="group" aria-label={props.label}>
      <span class="kuvela-ws-muted">{props.label} :</span>
      {props.items.map(([value, text]) => (
        <button
          key={value}
          type="button"
          class={`kuvela-orient-btn${props.current === value ? ' kuvela-orient-on' : ''}`}
          aria-pressed={props.current === value}
          disabled={props.disabled}
          data-testid={`align-${props.part}-${value}`}
          onClick={() => props.onPick(value)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

export function AlignmentBar({ target, scope, inForce, onScope, onChoice, onReset }: AlignmentBarProps) {
  const none = target === null;
  return (
    <div class="kuvela-card kuvela-ws-alignbar" role="toolbar" aria-label="Alignement et espacement des cellules du tableau" data-testid="barre-alignement-cellules">
      <strong>Alignement et espacement des cellules du tableau</strong>
      <span data-testid="align-cible-label" class="kuvela-ws-align-target">{targetLabel(target)}</span>
      <div class="kuvela-ws-align-group" role="group" aria-label="Portée">
        <span class="kuvela-ws-muted">Portée :</span>
        {(['cellule', 'colonne'] as const).map((s) => (
          <button key={s} type="button" class={`kuvela-orient-btn${scope === s ? ' kuvela-orient-on' : ''}`} aria-pressed={scope === s} data-testid={`align-portee-${s}`} onClick={() => onScope(s)}>
            {s === 'cellule' ? 'Cellule' : 'Colonne'}
          </button>
        ))}
      </div>
      <Choice label="Horizontal" part="h" items={H} current={inForce.h} disabled={none} onPick={(v) => onChoice('h', v)} />
      <Choice label="Vertical" part="v" items={V} current={inForce.v} disabled={none} onPick={(v) => onChoice('v', v)} />
      <Choice label="Marges" part="pad" items={PAD} current={inForce.pad} disabled={false} onPick={(v) => onChoice('pad', v)} />
      <button type="button" class="kuvela-btn" data-testid="align-reset" onClick={onReset}>
        Réinitialiser
      </button>
    </div>
  );
}
