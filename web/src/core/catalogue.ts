import type { FieldSpec, IndicatorSpec, ModuleSchema, RecordValues } from './catalogueTypes';
import { caisseModule } from './modules/caisse';
import { consultationsModule } from './modules/consultations';
import { gardesModule } from './modules/gardes';
import { pharmacieModule } from './modules/pharmacie';
import { preventionModule } from './modules/prevention';

export type {
  DefaultSort,
  FieldSpec,
  FieldType,
  IndicatorSpec,
  ModuleDocument,
  ModuleSchema,
  RecordValues,
  SortDirection,
} from './catalogueTypes';
export { generateReference } from './modules/fieldKit';
export { isEntryMovement } from './modules/caisse';
export { isLowStock } from './modules/pharmacie';

/** The five modules in menu order. */
export const MODULES: readonly ModuleSchema[] = [
  consultationsModule,
  gardesModule,
  pharmacieModule,
  preventionModule,
  caisseModule,
];

/** Object store names of the module tables, the only stores that records are written to. */
export const MODULE_TABLES: readonly string[] = MODULES.map((m) => m.table);

/** Keys every stored record carries besides its business fields. */
export const SYSTEM_FIELDS = [
  'id',
  'op_uuid',
  'version_enregistrement',
  'cree_le',
  'modifie_le',
  'est_exemple',
  'est_formation',
] as const;

export type SystemField = (typeof SYSTEM_FIELDS)[number];

export function isSystemField(cle: string): cle is SystemField {
  return (SYSTEM_FIELDS as readonly string[]).includes(cle);
}

export function isModuleTable(table: string): boolean {
  return MODULE_TABLES.includes(table);
}

export function moduleById(id: string): ModuleSchema | undefined {
  return MODULES.find((m) => m.id === id);
}

/** For screens that must show some module: an unknown id falls back to the first one. */
export function moduleByIdOrFirst(id: string): ModuleSchema {
  return moduleById(id) ?? MODULES[0]!;
}

export function moduleByTable(table: string): ModuleSchema | undefined {
  return MODULES.find((m) => m.table === table);
}

export function fieldByKey(module: ModuleSchema, cle: string): FieldSpec | undefined {
  return module.champs.find((f) => f.cle === cle);
}

/** The module's status field: the first field of type "statut". */
export function statusField(module: ModuleSchema): FieldSpec | undefined {
  return module.champs.find((f) => f.type === 'statut');
}

/**
 * Returns a copy of the record with every computed field recomputed, in
 * field order, so a formula may rely on an earlier computed field.
 */
export function applyFormulas<T extends RecordValues>(
  module: ModuleSchema,
  record: T,
): T & { [cle: string]: unknown } {
  const result: { [cle: string]: unknown } = { ...record };
  for (const field of module.champs) {
    if (field.type === 'calcule' && field.calcule) {
      result[field.cle] = field.calcule(result);
    }
  }
  return result as T & { [cle: string]: unknown };
}

/** Plain sum or count; rounding is left to display. */
export function evaluateIndicator(
  indicator: IndicatorSpec,
  records: readonly RecordValues[],
): number {
  return indicator.formule(records);
}
