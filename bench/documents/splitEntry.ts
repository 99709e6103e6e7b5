// What the render worker does for the 500-row list statement, built for Node
// by `split` so the generator runs under the profiler on the same code path.
import { MODULES } from '../../web/src/core/catalogue';
import { normalizeTableAlignment } from '../../web/src/documents/alignment';
import { loadPdfGenerator, renderPdfBase64, textWidth } from '../../web/src/documents/generator';
import { composeModuleDocument } from '../../web/src/documents/moduleDocuments';
import { buildPdfDefinition } from '../../web/src/documents/pdfDefinition';
import { defaultProfile } from '../../web/src/app/profile';

/** The consultations the documents benchmark seeds in the window. */
function consultations(count: number) {
  return Array.from({ length: count }, (_, i) => {
    const instant = new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString();
    return {
      id: `bench-${i}`, op_uuid: `op-${i}`, version_enregistrement: 1,
      cree_le: instant, modifie_le: instant, est_exemple: false, est_formation: false,
      code_soin: `CON-2026-${String(i).padStart(4, '0')}`, date_soin: '12/03/2026',
      patient_nom: `Patient ${i} Mabiala`, age_patient: i % 90, motif_acte: 'Consultation paludisme',
      soignant_nom: 'IDE Kala', montant_attendu: 2500, montant_verse: 2000, reste_a_payer: 500,
      statut: 'Traité', observations: 'Constantes prises, traitement remis.',
    };
  });
}

export function listStatement(rows: number) {
  const module = MODULES[0]!;
  return composeModuleDocument({
    module,
    records: consultations(rows),
    titre: `État — ${module.nom}`,
    orientation: 'landscape',
    kind: 'liste',
    profile: defaultProfile(),
    alignment: normalizeTableAlignment(undefined),
  });
}

export { loadPdfGenerator };

/** As the worker renders a document: once the generator is loaded, with the kept faces measuring the cells. */
export async function render(options: ReturnType<typeof listStatement>): Promise<string> {
  await loadPdfGenerator();
  return renderPdfBase64(buildPdfDefinition(options, textWidth));
}
