import { afterEach, describe, expect, it, vi } from 'vitest';
import { PIECE_CHARS, PIECE_THRESHOLD, saveBytesInPieces, saveLocalFile, saveLocalFileInPieces } from './index';

const scope = globalThis as Record<string, unknown>;

/**
 * A host keeping files in memory with the same piece protocol as the desktop
 * host: numbered pieces in order, a file visible only once finished.
 */
class MemoryHost {
  files = new Map<string, Buffer>();
  open = new Map<string, { name: string; next: number; parts: Buffer[] }>();
  calls: string[] = [];
  failOn = '';
  private tokens = 0;

  append(jeton: string, rang: unknown, bytes: Buffer): void {
    const save = this.open.get(jeton);
    if (!save) throw new Error('Enregistrement inconnu ou déjà terminé');
    if (rang !== save.next) throw new Error(`Morceau ${String(rang)} reçu à la place du morceau ${save.next}`);
    save.parts.push(bytes);
    save.next += 1;
  }

  invoke = async (command: string, args: Record<string, unknown>): Promise<unknown> => {
    this.calls.push(command);
    if (command === this.failOn) throw new Error('Disque plein');
    const save = this.open.get(String(args.jeton));
    switch (command) {
      case 'enregistrer_fichier_local':
        this.files.set(String(args.nomFichier), Buffer.from(String(args.contenuBase64), 'base64'));
        return `/docs/${String(args.nomFichier)}`;
      case 'enregistrement_debuter': {
        const jeton = `j${++this.tokens}`;
        this.open.set(jeton, { name: String(args.nomFichier), next: 0, parts: [] });
        return jeton;
      }
      case 'enregistrement_ajouter':
        this.append(String(args.jeton), args.rang, Buffer.from(String(args.contenuBase64), 'base64'));
        return null;
      case 'enregistrement_terminer':
        if (!save) throw new Error('Enregistrement inconnu ou déjà terminé');
        this.open.delete(String(args.jeton));
        this.files.set(save.name, Buffer.concat(save.parts));
        return `/docs/${save.name}`;
      case 'enregistrement_abandonner':
        this.open.delete(String(args.jeton));
        return null;
      default:
        throw new Error(`Commande inconnue : ${command}`);
    }
  };
}

/** The host's answer to a piece posted to the page's origin, as the desktop host gives it. */
function upload(host: MemoryHost) {
  return async (address: string, init: { method: string; body: Uint8Array }): Promise<Response> => {
    const [, jeton, rang] = /^\/enregistrement\/([^/]+)\/(\d+)$/.exec(address) ?? [];
    host.calls.push(`POST ${rang}`);
    try {
      if (init.method !== 'POST' || !jeton) throw new Error('Adresse de morceau invalide');
      host.append(jeton, Number(rang), Buffer.from(init.body));
      return new Response('', { status: 200 });
    } catch (error) {
      return new Response((error as Error).message, { status: 409 });
    }
  };
}

function installHost(): MemoryHost {
  const host = new MemoryHost();
  scope.__KUVELA__ = { core: { invoke: host.invoke } };
  return host;
}

afterEach(() => {
  delete scope.__KUVELA__;
  vi.unstubAllGlobals();
});

function bytesOfLength(n: number): Buffer {
  const bytes = Buffer.alloc(n);
  for (let i = 0; i < n; i++) bytes[i] = (i * 31 + 7) % 256;
  return bytes;
}

describe('saveLocalFile above the piece threshold', () => {
  it.each([
    ['just under the threshold: one call', (PIECE_THRESHOLD / 4) * 3, 0],
    ['just over: two pieces', (PIECE_THRESHOLD / 4) * 3 + 1, 2],
    ['three and a bit pieces', (PIECE_CHARS / 4) * 3 * 3 + 5, 4],
  ])('%s', async (_name, size, pieces) => {
    const host = installHost();
    const bytes = bytesOfLength(size);
    const progress: [number, number][] = [];
    const result = await saveLocalFile('sauvegarde.json', 'application/json', bytes.toString('base64'), false, (s, t) =>
      progress.push([s, t]),
    );
    expect(result).toEqual({ ok: true, chemin: '/docs/sauvegarde.json', message: 'Fichier enregistré dans : /docs/sauvegarde.json' });
    expect(host.files.get('sauvegarde.json')?.equals(bytes)).toBe(true);
    expect(host.calls.filter((c) => c === 'enregistrement_ajouter')).toHaveLength(pieces);
    expect(progress).toHaveLength(pieces);
    if (pieces > 0) {
      const total = bytes.toString('base64').length;
      expect(progress.at(-1)).toEqual([total, total]);
      expect(progress.map(([s]) => s)).toEqual([...progress.map(([s]) => s)].sort((a, b) => a - b));
    }
  });
});

describe('saveLocalFileInPieces', () => {
  it('joins pieces that each carry their own fill', async () => {
    const host = installHost();
    const texts = ['{\n  "a": [', '1', ',\n    22', ']\n}'];
    const pieces = (async function* () {
      for (const t of texts) yield Buffer.from(t).toString('base64');
    })();
    const result = await saveLocalFileInPieces('p.json', 'application/json', pieces);
    expect(result.ok).toBe(true);
    expect(host.files.get('p.json')?.toString()).toBe(texts.join(''));
  });

  it.each(['enregistrement_ajouter', 'enregistrement_terminer'])(
    'a failure of %s abandons the save and says so',
    async (failing) => {
      const host = installHost();
      host.failOn = failing;
      const result = await saveLocalFileInPieces('p.json', 'application/json', ['QUJD', 'REVG']);
      expect(result).toEqual({ ok: false, chemin: '', message: "Échec d'enregistrement : Disque plein" });
      expect(host.calls.at(-1)).toBe('enregistrement_abandonner');
      expect(host.open.size).toBe(0);
      expect(host.files.size).toBe(0);
    },
  );

  it('a producer that throws abandons the save', async () => {
    const host = installHost();
    const pieces = (async function* () {
      yield 'QUJD';
      throw new Error('Lecture impossible');
    })();
    const result = await saveLocalFileInPieces('p.json', 'application/json', pieces);
    expect(result.message).toBe("Échec d'enregistrement : Lecture impossible");
    expect(host.open.size).toBe(0);
    expect(host.files.size).toBe(0);
  });
});

describe('saveBytesInPieces', () => {
  it('posts raw byte pieces in order into one save, progress in bytes', async () => {
    const host = installHost();
    vi.stubGlobal('fetch', upload(host));
    const parts = [bytesOfLength(5), Buffer.from([0, 255, 128]), bytesOfLength(300)];
    const progress: number[] = [];
    const result = await saveBytesInPieces('s.kuvela.json', 'application/json', parts.map((p) => new Uint8Array(p)), {
      onProgress: (saved) => progress.push(saved),
    });
    expect(result).toEqual({ ok: true, chemin: '/docs/s.kuvela.json', message: 'Fichier enregistré dans : /docs/s.kuvela.json' });
    expect(host.files.get('s.kuvela.json')?.equals(Buffer.concat(parts))).toBe(true);
    expect(host.calls).toEqual(['enregistrement_debuter', 'POST 0', 'POST 1', 'POST 2', 'enregistrement_terminer']);
    expect(progress).toEqual([5, 8, 308]);
  });

  it("a refused piece abandons the save and shows the host's reason", async () => {
    const host = installHost();
    vi.stubGlobal('fetch', async (address: string, init: { method: string; body: Uint8Array }) =>
      upload(host)(address.replace(/\/0$/, '/1'), init),
    );
    const result = await saveBytesInPieces('s.json', 'application/json', [new Uint8Array([1, 2])]);
    expect(result).toEqual({ ok: false, chemin: '', message: "Échec d'enregistrement : Morceau 1 reçu à la place du morceau 0" });
    expect(host.calls.at(-1)).toBe('enregistrement_abandonner');
    expect(host.open.size).toBe(0);
    expect(host.files.size).toBe(0);
  });
});
