// "Rapport PDF / Imprimer la synthèse": the synthesis of all modules in the A4 viewer.

import { useState } from 'preact/hooks';
import { MODULES, readRecords, type RecordValues } from '../core';
import { PreviewViewer, synthesisReport, type PreviewRequest } from '../documents';
import { Icon } from '../ui';
import { useShell } from '../app';

type Tables = Readonly<Record<string, readonly Record<string, unknown>[]>>;

/** A collaborator device reports on the main device's snapshot, never on its own store. */
async function synthesisRecords(snapshot: Tables | undefined): Promise<{ [moduleId: string]: RecordValues[] }> {
  const records: { [moduleId: string]: RecordValues[] } = {};
  for (const module of MODULES) {
    records[module.id] = snapshot ? [...((snapshot[module.table] ?? []) as RecordValues[])] : await readRecords(module.table);
  }
  return records;
}

export function SynthesisButton() {
  const api = useShell();
  const [request, setRequest] = useState<PreviewRequest | null>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState('');

  const open = async () => {
    setBusy(true);
    setFailure('');
    try {
      const records = await synthesisRecords(api.collaborator ? api.snapshotTables : undefined);
      setRequest(synthesisReport({ modules: MODULES, records, profile: api.profile, collaborator: api.collaborator }));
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
      {request && <PreviewViewer request={request} onClose={() => setRequest(null)} />}
    </>
  );
}
