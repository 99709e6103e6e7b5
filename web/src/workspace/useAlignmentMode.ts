import { useState } from 'preact/hooks';
import type { FieldSpec, ModuleSchema, RecordValues } from '../core';
import {
  cssCellStyle,
  HEADER_ROW,
  overrideCount,
  readTableAlignment,
  resolveCellAlignment,
  saveTableAlignment,
  type CellAlignment,
} from '../documents';
import { applyChoice, type AlignScope, type AlignTarget } from './AlignmentBar';
import type { WideTableAlign } from './WideTable';

export function useAlignmentMode(module: ModuleSchema, displayed: readonly RecordValues[], columns: readonly FieldSpec[]) {
  const [prefs, setPrefs] = useState(() => readTableAlignment(module.id));
  const [on, setOn] = useState(false);
  const [target, setTarget] = useState<AlignTarget | null>(null);
  const [scope, setScope] = useState<AlignScope>('cellule');

  const targetOf = (rowId: string, field: FieldSpec, numero?: number): AlignTarget => ({
    ligne: rowId,
    cle: field.cle,
    libelle: field.libelle,
    type: field.type,
    ...(numero === undefined ? {} : { numero }),
  });

  const toggle = () => {
    const next = !on;
    setOn(next);
    const first = displayed[0];
    if (next && !target && first && columns[0]) setTarget(targetOf(String(first.id), columns[0], 1));
  };

  const pick = (rowId: string, field: FieldSpec, numero: number | undefined, double: boolean) => {
    if (!on && !double) return;
    setTarget(targetOf(rowId, field, numero));
    setScope(rowId === HEADER_ROW ? 'colonne' : 'cellule');
    if (double) setOn(true);
  };

  const inForce: Required<CellAlignment> = target
    ? resolveCellAlignment(prefs, target.ligne, target.cle, target.type)
    : { h: 'left', v: 'middle', pad: prefs.densiteGlobale };

  const tableAlign: WideTableAlign = {
    styleOf: (rowId, field) => cssCellStyle(resolveCellAlignment(prefs, rowId, field.cle, field.type)),
    active: on,
    picked: target ?? undefined,
    onPick: pick,
  };

  return {
    on,
    prefs,
    target,
    scope,
    inForce,
    count: overrideCount(prefs),
    tableAlign,
    toggle,
    setScope,
    choose: (part: keyof CellAlignment, value: string) => setPrefs(saveTableAlignment(module.id, applyChoice(prefs, target, scope, part, value))),
    reset: () => setPrefs(saveTableAlignment(module.id, { densiteGlobale: 'normal', colonnes: {}, cellules: {} })),
  };
}
