import { useEffect, useRef, useState } from 'preact/hooks';
import { saveBytesInPieces } from '../../bridge';
import {
  backupFileName,
  countStoredRecords,
  exportBackupPieces,
  measuredPieces,
  MIN_PASSPHRASE_LENGTH,
  openBackupAside,
  phase,
  type OpenedBackup,
} from '../../core';
import { useDialog } from '../../ui';
import { useShell } from '../../app';
import { BackupPreview, type PreviewData } from './BackupPreview';

export type BackupMode = 'exporter' | 'restaurer';

interface BackupDialogProps {
  mode: BackupMode;
  /** Restore mode: the chosen file. */
  file?: File;
  onClose(): void;
  /** Closes the dialog and shows the result on the settings screen. */
  onDone(message: string): void;
}

const SHORT_PASSPHRASE = 'La phrase secrète doit contenir au moins 6 caractères.';
const RESTORE_FAILED = 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.';

export function BackupDialog({ mode, file, onClose, onDone }: BackupDialogProps) {
  const shell = useShell();
  const [phrase, setPhrase] = useState('');
  const [error, setError] = useState('');
  const [working, setWorking] = useState('');
  const [preview, setPreview] = useState<PreviewData | null>(null);
  const ref = useDialog({
    onClose: () => {
      if (!working) onClose();
    },
  });
  const confirmRef = useRef<HTMLButtonElement>(null);
  useEffect(() => confirmRef.current?.focus(), [preview]);
  // The decrypted records are let go with the dialog.
  useEffect(() => () => preview?.opened.close(), [preview]);

  const exporting = mode === 'exporter';

  const run = async (status: string, work: () => Promise<void>, failure: (e: unknown) => string) => {
    setWorking(status);
    try {
      await work();
    } catch (e) {
      setError(failure(e));
    } finally {
      setWorking('');
    }
  };

  const exportBackup = () =>
    run(
      'Dérivation de la clé (600 000 itérations) et chiffrement en cours…',
      async () => {
        const pieces = exportBackupPieces(phrase, shell.profile, (done, total) =>
          setWorking(`Enregistrement du fichier chiffré… ${Math.min(99, Math.round((100 * done) / total))} %`),
        );
        const saved = await phase('save file', () =>
          saveBytesInPieces(backupFileName(), 'application/json', measuredPieces('wait for piece', pieces)),
        );
        onDone(saved.ok ? `Sauvegarde chiffrée AES-256-GCM créée. ${saved.message}` : saved.message);
      },
      (e) => (e instanceof Error && e.message ? e.message : 'Échec de la sauvegarde.'),
    );

  const decrypt = () =>
    run(
      'Dérivation de la clé (600 000 itérations) et déchiffrement en cours…',
      async () => {
        if (!file) throw new Error(RESTORE_FAILED);
        const opened = await openBackupAside(file, phrase);
        setPreview({ opened, summary: opened.summary, device: await countStoredRecords() });
      },
      () => RESTORE_FAILED,
    );

  const restore = (opened: OpenedBackup) =>
    run(
      'Restauration en cours…',
      async () => {
        const result = await opened.restore(shell.identifiant);
        if (result.structure) shell.adoptProfile(result.structure);
        shell.notifyDataChanged();
        onDone(`Sauvegarde restaurée : ${result.tables} module(s), ${result.lignes} fiche(s).`);
      },
      () => RESTORE_FAILED,
    );

  const submit = (e: Event) => {
    e.preventDefault();
    if (working) return;
    if (preview) return void restore(preview.opened);
    if (phrase.length < MIN_PASSPHRASE_LENGTH) return setError(SHORT_PASSPHRASE);
    setError('');
    void (exporting ? exportBackup() : decrypt());
  };

  return (
    <div class="kuvela-modal-bg">
      <form
        class="kuvela-modal kuvela-backup-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="titre-sauvegarde"
        aria-busy={working !== ''}
        data-testid="modal-sauvegarde"
        ref={ref as never}
        onSubmit={submit}
      >
        <h2 id="titre-sauvegarde">
          {exporting ? 'Exporter une sauvegarde chiffrée' : 'Restaurer une sauvegarde chiffrée'}
        </h2>
        <p>
          Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.
        </p>
        {preview ? (
          <BackupPreview data={preview} />
        ) : (
          <label class="kuvela-field">
            <span>Phrase secrète *</span>
            <input
              class="kuvela-input"
              type="password"
              autoComplete={exporting ? 'new-password' : 'current-password'}
              placeholder="6 caractères minimum"
              data-testid="input-phrase-sauvegarde"
              value={phrase}
              readOnly={working !== ''}
              aria-invalid={error !== ''}
              aria-describedby={error ? 'erreur-sauvegarde' : undefined}
              onInput={(e) => {
                setPhrase(e.currentTarget.value);
                setError('');
              }}
            />
          </label>
        )}
        {working && (
          <p class="kuvela-backup-progress" role="status" data-testid="progression-sauvegarde">
            <span class="kuvela-spinner" aria-hidden="true" />
            {working}
          </p>
        )}
        {error && (
          <p class="kuvela-error" id="erreur-sauvegarde" role="alert" data-testid="erreur-sauvegarde">
            {error}
          </p>
        )}
        <div class="kuvela-actions">
          <button type="button" class="kuvela-btn" onClick={onClose} disabled={working !== ''}>
            Annuler
          </button>
          {preview ? (
            <button
              type="submit"
              ref={confirmRef}
              class="kuvela-btn kuvela-btn-danger"
              data-testid="confirmer-restauration"
              disabled={working !== ''}
            >
              Remplacer les données de cet appareil
            </button>
          ) : (
            <button type="submit" class="kuvela-btn kuvela-btn-primary" data-testid="confirmer-sauvegarde" disabled={working !== ''}>
              {exporting ? 'Chiffrer et enregistrer' : 'Déchiffrer et restaurer'}
            </button>
          )}
        </div>
      </form>
    </div>
  );
}
