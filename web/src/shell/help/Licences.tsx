// The third-party code the page ships with, and each licence text. The list
// is written at build time beside the page, so it holds what the bundle holds.

import { useEffect, useState } from 'preact/hooks';
import type { Licence } from '../../app/licenceEntry';

export const LICENCES_ADDRESS = './licences.json';

type Loaded = { state: 'loading' } | { state: 'failed' } | { state: 'ready'; licences: Licence[] };

function isLicence(value: unknown): value is Licence {
  const entry = value as Licence;
  return typeof entry?.nom === 'string' && typeof entry.licence === 'string' && typeof entry.texte === 'string';
}

async function readLicences(): Promise<Loaded> {
  try {
    const response = await fetch(LICENCES_ADDRESS, { cache: 'no-store' });
    const list: unknown = response.ok ? await response.json() : null;
    return Array.isArray(list) ? { state: 'ready', licences: list.filter(isLicence) } : { state: 'failed' };
  } catch {
    return { state: 'failed' };
  }
}

function LicenceEntry({ entry }: { entry: Licence }) {
  const origin = [entry.auteurs, entry.inclusDans ? `inclus dans ${entry.inclusDans}` : ''].filter(Boolean).join(' · ');
  return (
    <li>
      <details>
        <summary>
          <strong>{entry.nom}</strong> {entry.version} — {entry.licence || 'licence non précisée'}
          {origin && <span class="kuvela-licence-origin"> ({origin})</span>}
        </summary>
        <pre class="kuvela-licence-text">{entry.texte || 'Texte de licence non fourni par ce composant.'}</pre>
      </details>
    </li>
  );
}

export function Licences() {
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  useEffect(() => {
    let current = true;
    void readLicences().then((result) => current && setLoaded(result));
    return () => {
      current = false;
    };
  }, []);
  return (
    <section class="kuvela-licences" aria-labelledby="titre-licences" data-testid="apropos-licences">
      <h3 id="titre-licences">Licences</h3>
      <p>
        L'application intègre ces logiciels libres, chacun sous sa licence. Le programme de bureau utilise aussi des bibliothèques
        du système (GTK, WebKitGTK, OpenSSL, zstd, zlib) et nlohmann-json, décrites dans /usr/share/doc/kuvela-centre-soins/copyright.
      </p>
      {loaded.state === 'loading' && <p role="status">Chargement de la liste des licences…</p>}
      {loaded.state === 'failed' && <p role="status">Liste des licences indisponible.</p>}
      {loaded.state === 'ready' && (
        <ul class="kuvela-licence-list" data-testid="liste-licences">
          {loaded.licences.map((entry) => (
            <LicenceEntry key={`${entry.nom}@${entry.version}@${entry.inclusDans ?? ''}`} entry={entry} />
          ))}
        </ul>
      )}
    </section>
  );
}
