import { hasNativeHost } from '../../bridge';
import { JOIN_PATH } from '../invitations';
import { text } from './http';

export interface TeamServerInfo {
  estSecondaire: boolean;
  app_nom?: string;
  app_version?: string;
  structure_nom?: string;
  revision?: number;
  inviteParam?: string;
}

const LABELS: ReadonlyArray<[RegExp, string]> = [
  [/android/i, 'Téléphone / Tablette Android'],
  [/iphone|ipad|ios/i, 'iPhone / iPad'],
  [/windows/i, 'Ordinateur Windows'],
  [/mac/i, 'Ordinateur Mac'],
];

export function deviceLabel(userAgent: string = navigator.userAgent): string {
  return LABELS.find(([pattern]) => pattern.test(userAgent))?.[1] ?? 'Navigateur collaborateur';
}

function hasHostMarker(): boolean {
  return document.querySelector('meta[name="kuvela-wifi-host"]') !== null;
}

/** Whether the team server served this page, as it does a colleague's phone: it marks its page. */
export function servedByTeamServer(): boolean {
  return !hasNativeHost() && hasHostMarker();
}

/** Whether the page was served by a team server, and what that server says of itself. */
export async function detectTeamServer(location: Location = window.location): Promise<TeamServerInfo> {
  const invite = (new URLSearchParams(location.search).get('invite') ?? '').trim();
  const joinPath = location.pathname.includes(JOIN_PATH);
  const invited = joinPath || invite !== '';
  if (!invited && (hasNativeHost() || !hasHostMarker())) return { estSecondaire: false };
  const withInvite = (estSecondaire: boolean): TeamServerInfo =>
    estSecondaire ? { estSecondaire, inviteParam: invite } : { estSecondaire };
  let response: Response;
  try {
    response = await fetch('/api/wifi/info', { headers: { Accept: 'application/json' }, cache: 'no-store' });
  } catch {
    return withInvite(invited);
  }
  if (response.status < 200 || response.status > 299) return withInvite(invited);
  if (!(response.headers.get('Content-Type') ?? '').includes('application/json')) return { estSecondaire: false };
  const info = await requestBody(response);
  if (info?.mode_principal === true) {
    return {
      estSecondaire: true,
      app_nom: text(info.app_nom),
      app_version: text(info.app_version),
      structure_nom: text(info.structure_nom),
      revision: typeof info.revision === 'number' ? info.revision : undefined,
      inviteParam: invite,
    };
  }
  return withInvite(invited);
}

async function requestBody(response: Response): Promise<Record<string, unknown> | null> {
  try {
    const parsed: unknown = await response.json();
    return parsed && typeof parsed === 'object' ? (parsed as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}
