import { MODULES, type BackupSummary, type OpenedBackup } from '../../core';

export interface PreviewData {
  opened: OpenedBackup;
  summary: BackupSummary;
  /** Records stored now per module table. */
  device: Readonly<Record<string, number>>;
}

function exportDate(iso: string): string {
  const date = new Date(iso);
  return iso && !Number.isNaN(date.getTime()) ? date.toLocaleString('fr-FR') : 'inconnue';
}

/** What the file holds beside what the device holds now, before anything is replaced. */
export function BackupPreview({ data }: { data: PreviewData }) {
  const { summary, device } = data;
  const inFile = new Map(summary.fiches.map((f) => [f.table, f.n]));
  return (
    <div class="kuvela-backup-preview" data-testid="apercu-restauration">
      <p>
        Sauvegarde du <strong>{exportDate(summary.exporteLe)}</strong>
        {summary.organisation && (
          <>
            {' '}
            · <strong>{summary.organisation}</strong>
          </>
        )}
        . Les modules présents dans le fichier remplaceront ceux de cet appareil ; les comptes et le journal sont
        conservés.
      </p>
      <table class="kuvela-backup-table">
        <thead>
          <tr>
            <th scope="col">Module</th>
            <th scope="col">Dans le fichier</th>
            <th scope="col">Sur cet appareil</th>
          </tr>
        </thead>
        <tbody>
          {MODULES.map((m) => (
            <tr key={m.table}>
              <th scope="row">{m.nom}</th>
              <td>{inFile.has(m.table) ? inFile.get(m.table) : 'absent (conservé)'}</td>
              <td>{device[m.table] ?? 0}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
