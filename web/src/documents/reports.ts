// Documents the shell opens: the synthesis of all modules, the audit journal and the team accesses.

import {
  formatAmount,
  roleLabel,
  todayFr,
  type AuditEntry,
  type ModuleSchema,
  type RecordValues,
  type TeamAccount,
} from '../core';
import { APP_NAME, APP_SHORT_CODE, APP_VERSION, type OrganisationProfile } from '../app';
import { currencyOf } from './moduleDocuments';
import type { DocumentOptions, Orientation } from './types';

/** A document opened by the shell; it is rebuilt when the viewer changes the orientation. */
export interface PreviewRequest {
  nomBaseFichier: string;
  orientation: Orientation;
  build(orientation: Orientation): DocumentOptions;
}

const CODE = APP_SHORT_CODE.toLowerCase();

function plainNumber(n: number): string {
  return n.toLocaleString('fr-FR').replace(/\u202f|\u00a0/g, ' ');
}

export function indicatorText(module: ModuleSchema, records: readonly RecordValues[], currency: string): string {
  if (module.indicateurs.length === 0) return '—';
  const real = records.filter((r) => r.est_exemple !== true);
  const basis = real.length > 0 ? real : records;
  return module.indicateurs
    .map((spec) => {
      const value = spec.formule(basis);
      const shown = spec.estMontant ? formatAmount(value, currency) : `${plainNumber(value)}${spec.unite ? ` ${spec.unite}` : ''}`;
      return `${spec.libelle} : ${shown}`;
    })
    .join(' · ');
}

export interface SynthesisInput {
  modules: readonly ModuleSchema[];
  /** Records per module id, practice records already left out. */
  records: Readonly<{ [moduleId: string]: readonly RecordValues[] }>;
  profile: OrganisationProfile;
  collaborator: boolean;
}

export function synthesisReport(input: SynthesisInput): PreviewRequest {
  const currency = currencyOf(input.profile);
  const rows = input.modules.map((m) => {
    const records = (input.records[m.id] ?? []).filter((r) => r.est_formation !== true);
    return { cells: [m.nom, m.objetCentral, String(records.length), indicatorText(m, records, currency)], count: records.length };
  });
  const total = rows.reduce((sum, r) => sum + r.count, 0);
  return {
    nomBaseFichier: `Synthese-${CODE}`,
    orientation: 'portrait',
    build: (orientation) => ({
      titre: `Rapport de synthèse — ${input.profile.nomOrganisme}`,
      sousTitre: `${APP_NAME} (v${APP_VERSION})`,
      reference: `SYN-${APP_SHORT_CODE}`,
      dateDocument: todayFr(),
      structure: input.profile,
      orientation,
      pairesFiche: [
        { libelle: 'Entreprise / Structure', valeur: input.profile.nomOrganisme, estMontant: false, pleineLargeur: false },
        { libelle: 'Appareil', valeur: input.collaborator ? 'Équipe Wi-Fi' : 'Local', estMontant: false, pleineLargeur: false },
        { libelle: 'Total enregistrements', valeur: `${total} dossier(s)`, estMontant: false, pleineLargeur: false },
      ],
      entetes: ['Module métier', 'Objet géré', 'Dossiers', 'Indicateurs clés'],
      lignes: rows.map((r) => r.cells),
      ligneTotaux: ['TOTAL GÉNÉRAL', '', String(total), ''],
      alignements: ['left', 'left', 'right', 'left'],
      signable: true,
    }),
  };
}

export function journalTimestamp(horodatage: string): string {
  return String(horodatage ?? '').replace('T', ' ').slice(0, 19);
}

export function journalStatement(entries: readonly AuditEntry[], profile: OrganisationProfile, lastCheck?: string): PreviewRequest {
  return {
    nomBaseFichier: `Journal-Audit-SHA256-${CODE}`,
    orientation: 'landscape',
    build: (orientation) => ({
      titre: "Journal d'audit chaîné SHA-256",
      sousTitre: lastCheck || `${entries.length} opération(s) horodatées et scellées`,
      reference: `AUD-${APP_SHORT_CODE}`,
      dateDocument: todayFr(),
      structure: profile,
      orientation,
      entetes: ['Horodatage UTC', 'Utilisateur', 'Action', 'Cible', 'Empreinte SHA-256'],
      lignes: entries.map((e) => [journalTimestamp(e.horodatage), e.utilisateur, e.action, e.cible, String(e.hash_courant ?? '').slice(0, 16)]),
      alignements: ['left', 'left', 'left', 'left', 'left'],
      signable: true,
    }),
  };
}

export function teamAccessStatement(accounts: readonly TeamAccount[], profile: OrganisationProfile, serverUrl?: string): PreviewRequest {
  const firstAccess = (a: TeamAccount) => (a.role === 'proprietaire' ? '—' : a.premier_acces ? 'À personnaliser' : 'Personnalisé');
  return {
    nomBaseFichier: `Equipe-WiFi-${CODE}`,
    orientation: 'portrait',
    build: (orientation) => ({
      titre: "État des accès d'équipe & partage Wi-Fi local",
      sousTitre: serverUrl ? `Serveur Wi-Fi actif : ${serverUrl}` : 'Serveur Wi-Fi local arrêté',
      reference: `EQP-${APP_SHORT_CODE}`,
      dateDocument: todayFr(),
      structure: profile,
      orientation,
      entetes: ['Identifiant', 'Nom complet', 'Rôle', 'Premier accès', 'Statut'],
      lignes: accounts.map((a) => [a.identifiant, a.nom_complet, roleLabel(a.role), firstAccess(a), a.actif ? 'Actif' : 'Révoqué']),
      alignements: ['left', 'left', 'center', 'center', 'center'],
      signable: true,
    }),
  };
}

export function previewFileName(request: PreviewRequest, orientation: Orientation): string {
  return `${request.nomBaseFichier}-${orientation}.pdf`;
}
