// Build-time list of the third-party code the page bundle really holds, with
// each licence text, written beside the page so the about screen shows it
// offline. The bundler names the packages it took modules from; the PDF
// generator ships as one prebuilt file, so the packages inside it are read
// from that file's source map, and its embedded fonts are named apart.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import type { Licence } from '../src/app/licenceEntry';

export interface BundledPackage {
  name: string;
  version: string | null;
  license: string | null;
  licenseText: string | null;
  author?: { name?: string | null } | null;
}

/** Packages whose one prebuilt file holds other packages, with the source map that names them. */
const PREBUILT: Record<string, string> = { pdfmake: 'build/pdfmake.js.map' };

/** Fonts a package embeds, with the licence they come under. */
const EMBEDDED_FONTS: Record<string, { nom: string; licence: string; auteurs: string; fichierLicence: string }> = {
  pdfmake: {
    nom: 'Roboto (polices Regular, Medium, Italic, MediumItalic)',
    licence: 'Apache-2.0',
    auteurs: 'Google',
    fichierLicence: '/usr/share/common-licenses/Apache-2.0',
  },
};

function readText(file: string): string {
  return existsSync(file) ? readFileSync(file, 'utf8') : '';
}

function licenceFileOf(folder: string): string {
  const names = existsSync(folder) ? ['LICENSE', 'LICENSE.md', 'LICENSE.txt', 'LICENCE', 'license', 'license.md'] : [];
  const found = names.find((name) => existsSync(path.join(folder, name)));
  return found ? readText(path.join(folder, found)) : '';
}

function authorOf(author: unknown): string {
  if (typeof author === 'string') return author.replace(/\s*[<(].*$/, '');
  if (author && typeof author === 'object' && 'name' in author && typeof author.name === 'string') return author.name;
  return '';
}

/** The packages named by a prebuilt file's source map, each as installed beside it when it is. */
export function packagesInsidePrebuilt(sourceMap: string, modules: string, owner: Licence): Licence[] {
  const sources: string[] = JSON.parse(sourceMap).sources ?? [];
  const names = new Set<string>();
  for (const source of sources) {
    const match = /node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(source);
    if (match && match[1] !== owner.nom) names.add(match[1]);
  }
  return [...names].sort().map((nom) => {
    const folder = path.join(modules, nom);
    const manifest = readText(path.join(folder, 'package.json'));
    const info = manifest ? JSON.parse(manifest) : {};
    const texte = licenceFileOf(folder);
    return {
      nom,
      version: typeof info.version === 'string' ? info.version : '',
      licence: typeof info.license === 'string' ? info.license : owner.licence,
      auteurs: authorOf(info.author),
      // A package only present inside the prebuilt file comes under its licence notice.
      texte: texte || owner.texte,
      inclusDans: owner.nom,
    };
  });
}

export function licenceList(dependencies: BundledPackage[], modules: string): Licence[] {
  const list: Licence[] = [];
  for (const dependency of [...dependencies].sort((a, b) => a.name.localeCompare(b.name))) {
    const entry: Licence = {
      nom: dependency.name,
      version: dependency.version ?? '',
      licence: dependency.license ?? '',
      auteurs: dependency.author?.name ?? '',
      texte: dependency.licenseText ?? '',
    };
    list.push(entry);
    const sourceMap = PREBUILT[dependency.name];
    if (sourceMap) {
      list.push(...packagesInsidePrebuilt(readText(path.join(modules, dependency.name, sourceMap)) || '{}', modules, entry));
    }
    const fonts = EMBEDDED_FONTS[dependency.name];
    if (fonts) {
      list.push({ nom: fonts.nom, version: '', licence: fonts.licence, auteurs: fonts.auteurs, texte: readText(fonts.fichierLicence), inclusDans: dependency.name });
    }
  }
  return list;
}
