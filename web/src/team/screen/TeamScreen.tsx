import { useEffect, useMemo, useState } from 'preact/hooks';
import {
  APP_DISPLAY_NAME,
  defaultWifiStatus,
  errorText,
  hasNativeHost,
  revokeWifiSession,
  sendWhatsAppMessage,
  startWifiServer,
  stopWifiServer,
  type WifiStatus,
} from '../../bridge';
import { appendAuditEntry, type TeamAccount } from '../../core';
import { countryByCode, useShell } from '../../app';
import { SyncPackagePanel } from '../package';
import { Icon } from '../../ui';
import { asInvitations, invitationLink, invitationMessage, type TeamInvitation } from '../invitations';
import {
  createCollaborator,
  reinviteCollaborator,
  toggleAccountActive,
  verifyInvitationLocally,
  type TeamContext,
  type TeamOperationResult,
} from '../ownerOps';
import { publishSnapshot } from '../exchange';
import { buildSnapshot } from '../snapshot';
import type { TeamBindings } from './bindings';
import { copyText } from './clipboard';
import { AccountsTable, CollaboratorFormCard, DevicesPanel, InvitationCard, type FormState } from './parts';

const NO_HOST =
  "Le serveur Wi-Fi local intégré s'exécute nativement sur l'application Windows (.exe) et Android (.apk). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée.";

function emptyForm(prefix: string): FormState {
  return { nomComplet: '', identifiant: '', pin: '', motDePasse: '', telephone: `${prefix} `, role: 'operateur', nomWifi: 'Wi-Fi Équipe' };
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function TeamScreen({ team }: { team: TeamBindings }) {
  const shell = useShell();
  const wifi = shell.wifiServer;
  const prefix = countryByCode(shell.profile.paysCode).indicatif;
  const [form, setForm] = useState<FormState>(() => emptyForm(prefix));
  const [code, setCode] = useState('');
  const [message, setMessage] = useState('');
  const [shown, setShown] = useState<TeamInvitation | null>(null);
  const [busy, setBusy] = useState(false);
  const invitations = useMemo(() => asInvitations(shell.invitations), [shell.invitations]);

  useEffect(() => {
    void team.reloadAccounts();
  }, []);

  const context = (): TeamContext => ({
    accounts: team.accounts,
    invitations,
    user: shell.identifiant,
    baseAddress: wifi.actif && wifi.url_base ? wifi.url_base : window.location.origin,
  });

  const share = async (how: TeamOperationResult['share']) => {
    if (!how || !wifi.actif) return;
    try {
      await publishSnapshot(team.snapshotFallbacks, true);
    } catch {
      // The next exchange publishes it.
    }
    if (how === 'exchange') await team.exchangeNow();
  };

  const run = async (operation: () => Promise<TeamOperationResult>, after?: () => void) => {
    setBusy(true);
    try {
      const result = await operation();
      if (result.invitations) team.setInvitations(result.invitations);
      if (result.accounts) await team.reloadAccounts();
      if (result.shown) setShown(result.shown);
      if (result.message) setMessage(result.message);
      if (result.ok) after?.();
      await share(result.share);
    } catch {
      setMessage("Opération impossible : la base locale n'a pas accepté l'enregistrement.");
    } finally {
      setBusy(false);
    }
  };

  const toggleServer = async () => {
    if (!hasNativeHost()) return setMessage(NO_HOST);
    try {
      if (wifi.actif) {
        await stopWifiServer();
        team.setWifiStatus(defaultWifiStatus());
        await appendAuditEntry(shell.identifiant, 'ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete');
        setMessage('Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.');
        return;
      }
      const status: WifiStatus = await startWifiServer(await buildSnapshot(team.snapshotFallbacks));
      team.setWifiStatus(status);
      if (shown && status.url_base) setShown({ ...shown, lien_local: invitationLink(status.url_base, shown.code) });
      await appendAuditEntry(shell.identifiant, 'DEMARRAGE_WIFI_LOCAL', status.url_base, 'actif');
      setMessage(
        `Partage Wi-Fi local actif sur ${status.url_base}. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.`,
      );
    } catch (error) {
      setMessage(`Impossible de basculer le serveur Wi-Fi local : ${errorText(error)}`);
    }
  };

  const revokeDevice = async (session: Record<string, unknown>) => {
    const token = text(session.token);
    const device = `${text(session.identifiant)} (${text(session.device_label)})`;
    try {
      await revokeWifiSession(token);
      await appendAuditEntry(shell.identifiant, 'REVOCATION_APPAREIL_WIFI', device, token.slice(0, 10));
      team.setWifiStatus({ ...wifi, sessions: wifi.sessions.filter((s) => s !== session) });
      setMessage(`Appareil « ${device} » déconnecté et révoqué immédiatement.`);
    } catch (error) {
      setMessage(`Impossible de révoquer cet appareil : ${errorText(error)}`);
    }
  };

  const ownerName = shell.account?.nom_complet ?? shell.identifiant;
  const fullMessage = shown ? invitationMessage(APP_DISPLAY_NAME, shown, form.nomWifi, ownerName) : '';

  return (
    <section class="kuvela-screen kuvela-team" data-testid="ecran-equipe">
      <div class="kuvela-card kuvela-card-stack kuvela-team-server">
        <div class="kuvela-team-server-text">
          <h3>Partage Wi-Fi local multi-appareils</h3>
          <p>
            Transformez cet appareil maître en serveur Wi-Fi local (zéro cloud). Vos collaborateurs se connectent via leur
            navigateur ou QR Code sur le même réseau Wi-Fi.
          </p>
        </div>
        <div class="kuvela-team-server-state">
          <span
            class={`kuvela-team-badge ${wifi.actif ? 'kuvela-team-badge-green' : 'kuvela-team-badge-grey'}`}
            data-testid="badge-serveur-wifi"
          >
            {wifi.actif ? `Actif · ${wifi.url_base}` : 'Serveur Wi-Fi arrêté'}
          </span>
          <button
            type="button"
            class={`kuvela-btn ${wifi.actif ? 'kuvela-btn-danger' : 'kuvela-btn-primary'}`}
            data-testid="btn-toggle-wifi"
            onClick={() => void toggleServer()}
          >
            <Icon name="equipe" size={18} />
            {wifi.actif ? 'Arrêter le partage Wi-Fi' : 'Activer le partage Wi-Fi local'}
          </button>
        </div>
      </div>
      {message && (
        <p class="kuvela-info-box" data-testid="message-equipe" role="status">
          {message}
        </p>
      )}
      {wifi.actif && <DevicesPanel status={wifi} onRevoke={(s) => void revokeDevice(s)} />}
      <CollaboratorFormCard
        form={form}
        busy={busy}
        onChange={(patch) => setForm((f) => ({ ...f, ...patch }))}
        onSubmit={() =>
          void run(
            () => createCollaborator(context(), form),
            () => setForm((f) => ({ ...emptyForm(prefix), nomWifi: f.nomWifi })),
          )
        }
      />
      {shown && (
        <InvitationCard
          invitation={shown}
          message={fullMessage}
          onCopyLink={() =>
            void copyText(shown.lien_local).then(() => setMessage("Lien d'invitation exact copié dans le presse-papiers."))
          }
          onCopyMessage={() =>
            void copyText(fullMessage).then(() => setMessage("Message d'invitation copié dans le presse-papiers."))
          }
          onWhatsApp={() => void sendWhatsAppMessage(fullMessage, shown.telephone_whatsapp || undefined)}
        />
      )}
      <form
        class="kuvela-card kuvela-card-stack"
        aria-labelledby="titre-verifier-code"
        onSubmit={(e) => {
          e.preventDefault();
          void run(() => verifyInvitationLocally(context(), code), () => setCode(''));
        }}
      >
        <h3 id="titre-verifier-code">Vérifier un code d'invitation (15 minutes)</h3>
        <div class="kuvela-team-check">
          <label class="kuvela-field">
            <span class="kuvela-sr-only">Code d'invitation</span>
            <input
              class="kuvela-input"
              data-testid="input-rejoindre-code"
              inputMode="numeric"
              maxLength={6}
              placeholder="Code à 6 chiffres"
              value={code}
              onInput={(e) => setCode(e.currentTarget.value.replace(/\D/g, '').slice(0, 6))}
            />
          </label>
          <button type="submit" class="kuvela-btn kuvela-btn-primary" data-testid="btn-valider-code" disabled={busy}>
            <Icon name="verifier" size={18} />
            Valider l'invitation
          </button>
        </div>
      </form>
      <AccountsTable
        accounts={team.accounts}
        onReinvite={(a: TeamAccount) => void run(() => reinviteCollaborator(context(), a))}
        onToggle={(a: TeamAccount) => void run(() => toggleAccountActive(context(), a))}
      />
      <SyncPackagePanel queueConflicts={(list) => team.conflicts.add(list)} />
    </section>
  );
}
