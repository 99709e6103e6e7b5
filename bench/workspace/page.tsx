// Measuring page: the workspace as the shell shows it, over a store seeded
// with consultations. The driver calls `window.workspaceBench`.
import { render } from 'preact';
import { applyFormulas, getDatabase, moduleById, randomUuid } from '../../web/src/core';
import { defaultProfile, ShellContext, type ShellApi } from '../../web/src/shell';
import { permissionsOf } from '../../web/src/team';
import { ModuleWorkspace } from '../../web/src/workspace';
import '../../web/src/ui';

const consultations = moduleById('module1')!;
const STATUSES = ['Traité', 'Observation jour', 'Pansement suivi', 'Référé hôpital'];
const ACTS = consultations.champs.find((f) => f.cle === 'motif_acte')!.options!;
const NAMES = ['Mabiala', 'Nganga', 'Loemba', 'Mavoungou', 'Kaya', 'Moukouri', 'Bouanga', 'Itoua'];

function consultation(i: number) {
  const day = String((i % 28) + 1).padStart(2, '0');
  const month = String((i % 12) + 1).padStart(2, '0');
  const instant = new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString();
  return applyFormulas(consultations, {
    id: randomUuid(),
    op_uuid: randomUuid(),
    version_enregistrement: 1,
    cree_le: instant,
    modifie_le: instant,
    est_exemple: false,
    est_formation: false,
    code_soin: `CON-2026-${String(i).padStart(5, '0')}`,
    date_soin: `${day}/${month}/${2020 + (i % 7)}`,
    patient_nom: `${NAMES[i % NAMES.length]} Patient ${i}`,
    age_patient: i % 90,
    motif_acte: ACTS[i % ACTS.length],
    soignant_nom: `IDE ${NAMES[(i * 7) % NAMES.length]}`,
    montant_attendu: 1500 + (i % 20) * 250,
    montant_verse: 1000 + (i % 16) * 250,
    statut: STATUSES[i % STATUSES.length],
    observations: 'Constantes prises, traitement remis, revoir dans 3 jours si la fièvre persiste.',
  });
}

async function seed(count: number): Promise<void> {
  const db = await getDatabase();
  const tx = db.transaction(consultations.table, 'readwrite');
  for (let i = 0; i < count; i++) void tx.store.put(consultation(i));
  await tx.done;
}

const shell = {
  account: null,
  identifiant: 'admin',
  role: 'proprietaire',
  permissions: permissionsOf('proprietaire'),
  profile: defaultProfile(),
  collaborator: false,
  practiceMode: false,
  phoneLayout: false,
  recordCounts: {},
  invitations: [],
  reportUnsaved: () => undefined,
  reportModuleView: () => undefined,
  notifyDataChanged: () => undefined,
} as unknown as ShellApi;

const app = document.getElementById('app')!;
const listSelector = '[data-testid="liste-module1"] tbody tr';

/** Resolves once the condition holds and the frame showing it has been painted. */
function painted(condition: () => boolean): Promise<void> {
  return new Promise((resolve) => {
    const poll = () => {
      if (condition()) requestAnimationFrame(() => setTimeout(resolve, 0));
      else requestAnimationFrame(poll);
    };
    poll();
  });
}

const headerText = () => document.querySelector('.kuvela-ws-list-head span')?.textContent ?? '';
const firstRowText = () => document.querySelector(listSelector)?.textContent ?? '';

async function timeOpen(): Promise<number> {
  render(null, app);
  const start = performance.now();
  render(
    <ShellContext.Provider value={shell}>
      <ModuleWorkspace moduleId="module1" />
    </ShellContext.Provider>,
    app,
  );
  await painted(() => document.querySelector(listSelector) !== null);
  return performance.now() - start;
}

async function timeSearch(text: string): Promise<{ ms: number; shown: string }> {
  const input = document.querySelector<HTMLInputElement>('[data-testid="recherche-module1"]')!;
  const before = headerText();
  const start = performance.now();
  input.value = text;
  input.dispatchEvent(new Event('input', { bubbles: true }));
  await painted(() => headerText() !== before);
  return { ms: performance.now() - start, shown: headerText() };
}

async function timeSort(column: string): Promise<number> {
  const heading = [...document.querySelectorAll<HTMLButtonElement>('.kuvela-ws-sort')].find((b) =>
    b.textContent?.startsWith(column),
  )!;
  const before = `${heading.textContent}|${firstRowText()}`;
  const start = performance.now();
  heading.click();
  await painted(() => `${heading.textContent}|${firstRowText()}` !== before);
  return performance.now() - start;
}

Object.assign(window, { workspaceBench: { seed, timeOpen, timeSearch, timeSort } });
