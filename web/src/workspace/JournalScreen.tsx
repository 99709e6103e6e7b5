// The audit journal: latest entries, full-chain check, seal copy and the A4 statement.

import { useEffect, useRef, useState } from 'preact/hooks';
import { readLatestAuditEntries, verifyAuditChain, type AuditEntry, type ChainCheckResult } from '../core';
import { journalStatement, journalTimestamp, PreviewViewer, printDocument, type PreviewRequest } from '../documents';
import { useShell } from '../app';
import { Icon } from '../ui';
import { copyText } from './clipboard';

const LATEST_ENTRIES = 80;
const COPIED_MS = 1800;

// Kept for the page's life: the last check stays shown until the next one,
// and a back request returns to the list loaded at the last opening.
let lastCheck = '';
let lastLoaded: AuditEntry[] | null = null;

export function checkResultText(result: ChainCheckResult): string {
  return result.intact ? `Chaîne SHA-256 intacte (${result.total} entrées).` : `Anomalie détectée à l'index ${result.anomalieIndex}.`;
}

function SealButton({ hash }: { hash: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async () => {
    if (!(await copyText(hash))) return;
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };
  return (
    <button
      type="button"
      class="kuvela-btn kuvela-btn-ghost kuvela-journal-seal"
      title={`Copier l'empreinte intégrale : ${hash}`}
      // The name starts with what the button shows, so that speech input can call it by its text.
      aria-label={`${hash.slice(0, 10)}${copied ? ' Copié' : ''} — Copier l'empreinte intégrale : ${hash}`}
      data-testid="btn-copier-hash-journal"
      onClick={() => void copy()}
    >
      <code>{hash.slice(0, 10)}</code>
      {copied ? <span>Copié</span> : <Icon name="copier" size={16} />}
    </button>
  );
}

export function JournalScreen({ cameBack = false }: { cameBack?: boolean }) {
  const shell = useShell();
  const kept = cameBack ? lastLoaded : null;
  const [entries, setEntries] = useState<AuditEntry[]>(kept ?? []);
  const [result, setResult] = useState(lastCheck);
  const [checking, setChecking] = useState<{ checked: number; total: number } | null>(null);
  const [preview, setPreview] = useState<PreviewRequest | null>(null);
  const [failure, setFailure] = useState('');

  useEffect(() => {
    if (kept) return;
    readLatestAuditEntries(LATEST_ENTRIES).then(
      (loaded) => {
        lastLoaded = loaded;
        setEntries(loaded);
      },
      () => setFailure("Lecture du journal d'audit impossible."),
    );
  }, []);

  const check = async () => {
    setChecking({ checked: 0, total: 0 });
    try {
      lastCheck = checkResultText(await verifyAuditChain((checked, total) => setChecking({ checked, total })));
    } catch {
      lastCheck = "Vérification impossible : la base locale n'a pas pu être lue.";
    }
    setResult(lastCheck);
    setChecking(null);
  };
  const statement = () => journalStatement(entries, shell.profile, result || undefined);
  const printNow = async () => {
    const request = statement();
    try {
      await printDocument(request.build('landscape'));
    } catch {
      // Printed without a status line: the print dialog is the feedback.
    }
  };
  const empty = entries.length === 0;

  return (
    <section class="kuvela-screen" data-testid="ecran-journal">
      <div class="kuvela-card kuvela-journal-card">
        <h2>Journal d'audit SHA-256</h2>
        <div class="kuvela-actions" style={{ justifyContent: 'flex-start' }}>
          <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid="btn-pdf-journal" disabled={empty} onClick={() => setPreview(statement())}>
            Aperçu & PDF A4
          </button>
          <button type="button" class="kuvela-btn" data-testid="btn-imprimer-journal" disabled={empty} onClick={() => void printNow()}>
            Imprimer
          </button>
          <button type="button" class="kuvela-btn" data-testid="btn-verifier-journal" disabled={checking !== null} onClick={() => void check()}>
            Vérifier l'intégrité SHA-256
          </button>
        </div>
        {checking ? (
          <div class="kuvela-info-box" role="status" data-testid="progression-journal">
            <label class="kuvela-journal-progress">
              Vérification en cours… {checking.checked} / {checking.total} entrées
              <progress max={Math.max(checking.total, 1)} value={checking.checked} />
            </label>
          </div>
        ) : (result || failure) && (
          <div class="kuvela-info-box" role="status" data-testid="resultat-journal">
            {result || failure}
          </div>
        )}
      </div>
      <div class="kuvela-ws-table-wrap">
        <table class="kuvela-ws-table kuvela-journal-table" data-testid="table-journal">
          <thead>
            <tr>
              <th>Horodatage UTC</th>
              <th>Utilisateur</th>
              <th>Action</th>
              <th>Cible</th>
              <th>Empreinte</th>
            </tr>
          </thead>
          <tbody>
            {entries.map((entry) => (
              <tr key={entry.id}>
                <td>{journalTimestamp(entry.horodatage)}</td>
                <td>{entry.utilisateur}</td>
                <td>{entry.action}</td>
                <td class="kuvela-journal-target">{entry.cible}</td>
                <td>
                  <SealButton hash={entry.hash_courant} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {preview && <PreviewViewer request={preview} onClose={() => setPreview(null)} />}
    </section>
  );
}
