import type { ModuleView } from '../app';
import type { ModuleSchema, RecordValues } from '../core';

/** The title the shell shows for the workspace's view ("Fiche — …", "Nouveau — …", "Modifier — …" or the module's name). */
export function viewTitle(module: ModuleSchema, view: ModuleView, editing: boolean): string {
  if (view === 'fiche') return `Fiche — ${module.objetCentral}`;
  if (view === 'formulaire') return `${editing ? 'Modifier' : 'Nouveau'} — ${module.objetCentral}`;
  return module.nom;
}

/** The title between the buttons of the sheet's and the form's contextual bar. */
export function contextTitle(module: ModuleSchema, view: ModuleView, editing: boolean): string {
  if (view === 'fiche') return `Fiche · ${module.objetCentral}`;
  return `${editing ? 'Modifier' : 'Nouveau'} · ${module.objetCentral}`;
}

/** A record's sheet is named by its first column, else by the start of its id. */
export function sheetReference(module: ModuleSchema, record: RecordValues): string {
  const first = record[module.colonnes[0] ?? ''];
  return typeof first === 'string' && first.trim() ? first.trim() : String(record.id ?? '').slice(0, 8);
}
