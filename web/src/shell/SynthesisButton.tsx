// "Rapport PDF / Imprimer la synthèse": the synthesis of all modules in the A4 viewer.

import { useState } from 'preact/hooks';
import { MODULES, readRecords, type RecordValues } from '../core';
import { Icon, lazyComponent } from '../ui';
import { useShell } from '../app';

// The report and its A4 viewer load at the first request.
const SynthesisPreview = lazyComponent(() => import('./onDemand/SynthesisPreview').then((m) => m.SynthesisPreview));

type Records = { [moduleId: string]: RecordValues[] };
type Tables = Readonly<Record<string, readonly Record<string, unknown>[]>>;

/** A collaborator device reports on the main device's snapshot, never on its own store. */
async function synthesisRecords(snapshot: Tables | undefined): Promise<Records> {
  const records: Records = {};
  for (const module of MODULES) {
    records[module.id] = snapshot ? [...((snapshot[module.table] ?? []) as RecordValues[])] : await readRecords(module.table);
  }
  return records;
}

export function SynthesisButton() {
  const api = useShell();
  const [records, setRecords] = useState<Records | null>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState('');

  const open = async () => {
    setBusy(true);
    setFailure('');
    try {
      setRecords(await synthesisRecords(api.collaborator ? api.snapshotTables : undefined));
    } catch {
      setFailure('Lecture des dossiers impossible : le rapport de synthèse ne peut pas être préparé.');
    }
    setBusy(false);
  };

  return (
    <>
      <button type="button" class="kuvela-btn" data-testid="btn-pdf-synthese-accueil" disabled={busy} onClick={() => void open()}>
        <Icon name="imprimer" size={18} />
        Rapport PDF / Imprimer la synthèse
      </button>
      {failure && (
        <p class="kuvela-info-box" role="status">
          {failure}
        </p>
      )}
      {records && <SynthesisPreview records={records} onClose={() => setRecords(null)} />}
    </>
  );
}
