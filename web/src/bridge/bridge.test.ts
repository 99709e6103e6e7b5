import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  systemTexts,
  appFolderName,
  bytesToBase64,
  downloadAndLaunchInstaller,
  fetchManifestViaHost,
  findDesktopHost,
  hasNativeHost,
  platformKind,
  printHtmlDocument,
  pullWifiMutations,
  pushWifiSnapshot,
  revokeWifiSession,
  saveLocalFile,
  sendRecordSummary,
  sendWhatsAppMessage,
  shareFile,
  SNAPSHOT_PIECE_CHARS,
  startWifiServer,
  stopWifiServer,
  textToBase64,
  wifiServerStatus,
} from './index';

type Invoke = ReturnType<typeof vi.fn>;
const scope = globalThis as Record<string, unknown>;

function installPublicHost(invoke: Invoke): void {
  scope.__KUVELA__ = { core: { invoke } };
}
function installInternalHost(invoke: Invoke): void {
  scope.__KUVELA_INTERNALS__ = { invoke };
}
function hostAnswering(answer: unknown): Invoke {
  const invoke = vi.fn().mockResolvedValue(answer);
  installPublicHost(invoke);
  return invoke;
}
function hostRejecting(text: string): Invoke {
  const invoke = vi.fn().mockRejectedValue(new Error(text));
  installPublicHost(invoke);
  return invoke;
}

afterEach(() => {
  delete scope.__KUVELA__;
  delete scope.__KUVELA_INTERNALS__;
  delete scope.__KUVELA_MOBILE__;
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('host detection', () => {
  it('finds no host in an ordinary browser', () => {
    expect(findDesktopHost()).toBeNull();
    expect(platformKind()).toBe('web');
    expect(hasNativeHost()).toBe(false);
  });

  it('prefers the public object, then the internal one, at every call', async () => {
    const internal = vi.fn().mockResolvedValue('interne');
    installInternalHost(internal);
    expect(await findDesktopHost()?.invoke('x', {})).toBe('interne');
    expect(platformKind()).toBe('windows');

    const publicInvoke = vi.fn().mockResolvedValue('public');
    installPublicHost(publicInvoke);
    expect(await findDesktopHost()?.invoke('x', {})).toBe('public');
  });

  it('falls back to the internal object when the public one lacks the nested invoke', async () => {
    scope.__KUVELA__ = { core: {} };
    const internal = vi.fn().mockResolvedValue('interne');
    installInternalHost(internal);
    expect(await findDesktopHost()?.invoke('x', {})).toBe('interne');
  });

  it('reports the mobile packaging first', () => {
    installPublicHost(vi.fn());
    scope.__KUVELA_MOBILE__ = {};
    expect(platformKind()).toBe('android');
    expect(hasNativeHost()).toBe(true);
  });
});

describe('encodings', () => {
  it('gives the same Base64 slice by slice as in one piece', () => {
    for (const size of [0, 1, 2, 3, 32767, 32768, 32769, 100001]) {
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i += 1) bytes[i] = (i * 31 + 7) % 256;
      expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'));
    }
  });

  it('encodes text as UTF-8', () => {
    expect(textToBase64('é')).toBe('w6k=');
    expect(textToBase64('Prix : 1 500 FCFA €')).toBe(Buffer.from('Prix : 1 500 FCFA €', 'utf8').toString('base64'));
  });

  it.each([
    ['Kuvela Centre Soins Pro', 'Kuvela Centre Soins Pro'],
    ['—', 'KUVELA'],
    ['', 'KUVELA'],
    ['Centre de Santé Élise', 'Centre de Sante Elise'],
    ['  Dispensaire / Nord : 2  ', 'Dispensaire  Nord  2'],
    ['soins_pro-2', 'soins_pro-2'],
  ])('folder name of %j is %j', (name, folder) => {
    expect(appFolderName(name)).toBe(folder);
  });
});

describe('saveLocalFile and shareFile', () => {
  it('sends the save command and reports the path', async () => {
    const invoke = hostAnswering('/home/a/Documents/Kuvela Centre Soins Pro/fiche.pdf');
    const result = await saveLocalFile('fiche.pdf', 'application/pdf', 'QUJD', true);
    expect(invoke).toHaveBeenCalledWith('enregistrer_fichier_local', {
      dossierApp: 'Kuvela Centre Soins Pro',
      nomFichier: 'fiche.pdf',
      contenuBase64: 'QUJD',
      ouvrirApres: true,
    });
    expect(result).toEqual({
      ok: true,
      chemin: '/home/a/Documents/Kuvela Centre Soins Pro/fiche.pdf',
      message: 'Fichier enregistré dans : /home/a/Documents/Kuvela Centre Soins Pro/fiche.pdf',
    });
  });

  it('turns a host failure into a result', async () => {
    hostRejecting('Caractère base64 invalide');
    expect(await saveLocalFile('a.pdf', 'application/pdf', '*')).toEqual({
      ok: false,
      chemin: '',
      message: "Échec d'enregistrement : Caractère base64 invalide",
    });
    expect(await shareFile('a.pdf', 'application/pdf', '*')).toEqual({
      ok: false,
      message: "Échec d'enregistrement : Caractère base64 invalide",
    });
  });

  it('shares by saving without opening', async () => {
    const invoke = hostAnswering('/docs/a.csv');
    expect(await shareFile('a.csv', 'text/csv', 'QUJD', 'Titre')).toEqual({
      ok: true,
      message: 'Fichier prêt à partager : /docs/a.csv',
    });
    expect(invoke.mock.calls[0][1]).toMatchObject({ ouvrirApres: false });
  });

  it('downloads through the browser without a host', async () => {
    const created = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:kuvela/1');
    const clicked = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined);
    const result = await saveLocalFile('liste.csv', 'text/csv', 'QUJD');
    expect(result).toEqual({ ok: true, chemin: 'liste.csv', message: 'Fichier « liste.csv » téléchargé.' });
    const blob = created.mock.calls[0][0] as Blob;
    expect(blob.type).toBe('text/csv');
    expect(await blob.text()).toBe('ABC');
    expect(clicked).toHaveBeenCalledOnce();
    expect(document.querySelector('a[download]')).toBeNull();
    expect(await shareFile('liste.csv', 'text/csv', 'QUJD')).toEqual({
      ok: true,
      message: 'Fichier prêt à partager : liste.csv',
    });
  });

  it('reports a browser download failure', async () => {
    const result = await saveLocalFile('a.pdf', 'application/pdf', 'pas du base64 !');
    expect(result.ok).toBe(false);
    expect(result.message).toMatch(/^Échec du téléchargement : ./);
  });
});

describe('sendWhatsAppMessage', () => {
  const message = "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.";
  let opened: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    opened = vi.spyOn(window, 'open').mockReturnValue(null);
  });

  it('opens the link through the host, keeping only the digits of the number', async () => {
    const invoke = hostAnswering(null);
    const result = await sendWhatsAppMessage("Bonjour l'équipe\nà demain (8h) !", '+242 06 123 45 67');
    const url = 'https://wa.me/242061234567?text=Bonjour%20l%27%C3%A9quipe%0A%C3%A0%20demain%20%288h%29%20%21';
    expect(invoke).toHaveBeenCalledWith('ouvrir_url_externe', { url });
    expect(opened).not.toHaveBeenCalled();
    expect(result).toEqual({ ok: true, url, message });
  });

  it('uses the publisher number when no digit is given and a new context when the host refuses', async () => {
    hostRejecting('Lien refusé');
    const result = await sendWhatsAppMessage('Salut', 'aucun');
    expect(result.url).toBe('https://wa.me/242060000000?text=Salut');
    expect(opened).toHaveBeenCalledWith(result.url, '_blank', 'noopener,noreferrer');
    expect(result.ok).toBe(true);
  });

  it('opens a record summary with no recipient, through the host as any link', async () => {
    const invoke = hostAnswering(null);
    const result = await sendRecordSummary('*Centre — Consultation*\n- Patient : Awa');
    const url = 'https://wa.me/?text=%2ACentre%20%E2%80%94%20Consultation%2A%0A-%20Patient%20%3A%20Awa';
    expect(invoke).toHaveBeenCalledWith('ouvrir_url_externe', { url });
    expect(result).toEqual({ ok: true, url, message });
  });

  it('opens a new browsing context without a host', async () => {
    const result = await sendWhatsAppMessage('Salut');
    expect(opened).toHaveBeenCalledWith('https://wa.me/242060000000?text=Salut', '_blank', 'noopener,noreferrer');
    expect(result.message).toBe(message);
  });
});

describe('printHtmlDocument', () => {
  it('prints the page from a hidden frame and removes it afterwards', async () => {
    vi.useFakeTimers();
    const frameDocument = document.implementation.createHTMLDocument('');
    const frameWindow = { focus: vi.fn(), print: vi.fn() };
    vi.spyOn(HTMLIFrameElement.prototype, 'contentDocument', 'get').mockReturnValue(frameDocument);
    vi.spyOn(HTMLIFrameElement.prototype, 'contentWindow', 'get').mockReturnValue(frameWindow as unknown as Window);
    const result = await printHtmlDocument('', '<p id="fiche">Fiche</p>', 'fiche');
    expect(result).toEqual({ ok: true, message: "Aperçu d'impression A4 envoyé vers l'imprimante." });
    expect(frameDocument.getElementById('fiche')?.textContent).toBe('Fiche');
    expect(document.querySelector('iframe')?.style.width).toBe('0px');
    expect(frameWindow.print).not.toHaveBeenCalled();
    vi.advanceTimersByTime(180);
    expect(frameWindow.print).toHaveBeenCalledOnce();
    expect(document.querySelector('iframe')).not.toBeNull();
    vi.advanceTimersByTime(3000);
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('prints the main window when the frame has no document', async () => {
    const printed = vi.fn();
    vi.stubGlobal('print', printed);
    vi.spyOn(HTMLIFrameElement.prototype, 'contentDocument', 'get').mockReturnValue(null);
    vi.spyOn(HTMLIFrameElement.prototype, 'contentWindow', 'get').mockReturnValue(null);
    expect(await printHtmlDocument('', '<p>x</p>', 'fiche', 'paysage')).toEqual({
      ok: true,
      message: "Fenêtre d'impression ouverte.",
    });
    expect(printed).toHaveBeenCalledOnce();
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('announces the paper to the host before the frame prints', async () => {
    vi.useFakeTimers();
    const log: unknown[] = [];
    const frameWindow = { focus: vi.fn(), print: vi.fn(() => log.push('print')) };
    vi.spyOn(HTMLIFrameElement.prototype, 'contentDocument', 'get').mockReturnValue(document.implementation.createHTMLDocument(''));
    vi.spyOn(HTMLIFrameElement.prototype, 'contentWindow', 'get').mockReturnValue(frameWindow as unknown as Window);
    scope.webkit = { messageHandlers: { kuvelaMiseEnPage: { postMessage: async (request: unknown) => log.push(request) } } };
    try {
      await printHtmlDocument('', '<p>x</p>', 'liste', 'landscape');
      vi.advanceTimersByTime(180);
      await printHtmlDocument('', '<p>x</p>', 'fiche');
      vi.advanceTimersByTime(180);
      expect(log).toEqual([{ orientation: 'landscape' }, 'print', { orientation: 'portrait' }, 'print']);
      vi.advanceTimersByTime(3000);
    } finally {
      delete scope.webkit;
    }
  });

  it('prints the window itself to a file where the host offers it, on the announced paper, the page shown on paper only', async () => {
    const seen: { request: unknown; text: string; rule: string }[] = [];
    const answers = [Promise.resolve('/tmp/impressions/fiche.pdf'), Promise.reject(new Error('imprimante absente'))];
    scope.webkit = {
      messageHandlers: {
        kuvelaMiseEnPage: {
          postMessage: async (request: unknown) => {
            seen.push({ request, text: '', rule: '' });
          },
        },
        kuvelaImpressionFichier: {
          postMessage: (request: unknown) => {
            const holder = document.querySelector('[data-impression-fichier]');
            const rules = [...document.head.querySelectorAll('style')].map((style) => style.textContent ?? '').join('');
            seen.push({ request, text: holder?.shadowRoot?.querySelector('#fiche')?.textContent ?? '', rule: /@page[^}]*}/.exec(rules)?.[0] ?? '' });
            return answers.shift();
          },
        },
      },
    };
    try {
      const html = '<html><head><style>@page { size: A4 landscape; margin: 10mm; } p { color: red; }</style></head><body><p id="fiche">&lt;b&gt;Fiche</p></body></html>';
      expect(await printHtmlDocument('', html, 'Fiche de soin', 'paysage')).toEqual({ ok: true, message: "Aperçu d'impression A4 envoyé vers l'imprimante." });
      expect(await printHtmlDocument('', html, 'Fiche de soin')).toEqual({ ok: false, message: "Échec de l'impression : imprimante absente" });
      const rule = '@page { size: A4 landscape; margin: 10mm; }';
      expect(seen).toEqual([
        { request: { orientation: 'landscape' }, text: '', rule: '' },
        { request: { nom: 'Fiche de soin' }, text: '<b>Fiche', rule },
        { request: { orientation: 'portrait' }, text: '', rule: '' },
        { request: { nom: 'Fiche de soin' }, text: '<b>Fiche', rule },
      ]);
      expect(document.querySelector('[data-impression-fichier]')).toBeNull();
      expect(document.querySelector('iframe')).toBeNull();
    } finally {
      delete scope.webkit;
    }
  });
});

describe('update wrappers', () => {
  it('have no answer without a host', async () => {
    expect(await fetchManifestViaHost('https://www.kuvela.example/m.json')).toBeNull();
    expect(await downloadAndLaunchInstaller({ url: 'u', nomFichier: 'n', sha256Attendu: 's' })).toEqual({
      ok: false,
      lancee: false,
      chemin: '',
      message: 'Support natif indisponible.',
    });
  });

  it.each([
    ['{"body":"{}","error":"","status":200}', { status: 200, body: '{}', error: '' }],
    ['{"body":5,"error":null}', { status: 0, body: '', error: '' }],
    ['{"status":"404","body":"<html>"}', { status: 404, body: '<html>', error: '' }],
    ['pas du JSON', { status: 0, body: '', error: expect.any(String) }],
  ])('parse the manifest answer %s', async (answer, expected) => {
    const invoke = hostAnswering(answer);
    expect(await fetchManifestViaHost('https://www.kuvela.example/m.json')).toEqual(expected);
    expect(invoke).toHaveBeenCalledWith('verifier_manifeste_maj_http', { url: 'https://www.kuvela.example/m.json' });
  });

  it('turn a manifest rejection into status 0 with the host text', async () => {
    hostRejecting('Destination non autorisée');
    expect(await fetchManifestViaHost('http://ailleurs')).toEqual({
      status: 0,
      body: '',
      error: 'Destination non autorisée',
    });
  });

  it('report installer progress and the answer', async () => {
    const invoke = hostAnswering('{"ok":true,"path":"/data/KUVELA/updates/setup.exe","sha256":"ab","message":""}');
    const progress: number[][] = [];
    const result = await downloadAndLaunchInstaller({
      url: 'https://www.kuvela.example/setup.exe',
      nomFichier: 'setup.exe',
      sha256Attendu: 'ab',
      onProgression: (...values) => progress.push(values),
    });
    expect(invoke).toHaveBeenCalledWith('telecharger_et_lancer_maj_exe', {
      url: 'https://www.kuvela.example/setup.exe',
      nomFichier: 'setup.exe',
      sha256Attendu: 'ab',
    });
    expect(progress).toEqual([
      [20, 0, 0],
      [100, 0, 0],
    ]);
    expect(result).toMatchObject({ ok: true, lancee: true, chemin: '/data/KUVELA/updates/setup.exe' });
    expect(result.message).not.toBe('');
  });

  it('turn an installer failure into a result', async () => {
    hostRejecting('Tâche interrompue : panne');
    expect(await downloadAndLaunchInstaller({ url: 'u', nomFichier: 'n', sha256Attendu: 's' })).toEqual({
      ok: false,
      lancee: false,
      chemin: '',
      message: 'Échec de la mise à jour : Tâche interrompue : panne',
    });
  });
});

describe('Wi-Fi wrappers', () => {
  const stopped = { actif: false, ip: '127.0.0.1', port: 47820, url_base: '', sessions: [], revision: 0 };

  it('answer defaults without a host', async () => {
    expect(await startWifiServer('{}')).toEqual({ ...stopped, url_base: window.location.origin });
    expect(await stopWifiServer()).toEqual({ ok: true });
    expect(await wifiServerStatus()).toEqual(stopped);
    expect(await pushWifiSnapshot('{}')).toEqual({ ok: false, revision: 0 });
    expect(await pullWifiMutations()).toEqual({ mutations: [], sessions: [], revision: 0 });
    expect(await revokeWifiSession('abc')).toEqual({ ok: true });
  });

  it('send the commands and parse their answers', async () => {
    const status = { actif: true, ip: '192.168.1.20', port: 47820, url_base: 'http://192.168.1.20:47820', sessions: [], revision: 3 };
    const invoke = hostAnswering(JSON.stringify(status));
    expect(await startWifiServer('{"tables":{}}')).toEqual(status);
    expect(invoke).toHaveBeenLastCalledWith('demarrer_serveur_wifi', { port: 47820, snapshotJson: '{"tables":{}}' });
    expect(await wifiServerStatus()).toEqual(status);
    expect(invoke).toHaveBeenLastCalledWith('etat_serveur_wifi', {});
    await revokeWifiSession('f00d');
    expect(invoke).toHaveBeenLastCalledWith('revoquer_session_wifi', { token: 'f00d' });
  });

  it('let rejections reach the caller except for the status', async () => {
    hostRejecting("Impossible d'ouvrir le port Wi-Fi local : occupé");
    await expect(startWifiServer('{}', 80)).rejects.toThrow("Impossible d'ouvrir le port Wi-Fi local : occupé");
    await expect(stopWifiServer()).rejects.toThrow();
    await expect(pushWifiSnapshot('{}')).rejects.toThrow();
    await expect(pullWifiMutations()).rejects.toThrow();
    expect(await wifiServerStatus()).toEqual(stopped);
  });

  it('publish a large snapshot in numbered pieces that join back into the very text', async () => {
    // An emoji (two UTF-16 units) straddles the first cut: no piece may end inside it.
    const text = `${'a'.repeat(SNAPSHOT_PIECE_CHARS - 1)}😷${'é'.repeat(SNAPSHOT_PIECE_CHARS)}x`;
    const invoke = vi.fn(async (command: string) => {
      if (command === 'maj_snapshot_wifi_debuter') return 'j1';
      if (command === 'maj_snapshot_wifi_terminer') return '{"ok":true,"revision":9}';
      return null;
    });
    installPublicHost(invoke);
    // Given in parts of any size, as the snapshot's builder gives it.
    expect(await pushWifiSnapshot([text.slice(0, 10), text.slice(10, 20), text.slice(20)])).toEqual({ ok: true, revision: 9 });
    const calls = invoke.mock.calls as unknown as Array<[string, Record<string, unknown>]>;
    expect(calls.map(([command]) => command)).toEqual([
      'maj_snapshot_wifi_debuter',
      'maj_snapshot_wifi_ajouter',
      'maj_snapshot_wifi_ajouter',
      'maj_snapshot_wifi_ajouter',
      'maj_snapshot_wifi_terminer',
    ]);
    const pieces = calls.slice(1, -1).map(([, args]) => args);
    expect(pieces.map((p) => [p.jeton, p.rang])).toEqual([['j1', 0], ['j1', 1], ['j1', 2]]);
    const texts = pieces.map((p) => String(p.morceau));
    expect(texts.join('')).toBe(text);
    for (const piece of texts) expect(/^[\uDC00-\uDFFF]|[\uD800-\uDBFF]$/.test(piece)).toBe(false);
    expect(calls.at(-1)![1]).toEqual({ jeton: 'j1' });
  });

  it('let a malformed answer reach the caller, except for the status', async () => {
    hostAnswering('{tronqué');
    await expect(pushWifiSnapshot('{}')).rejects.toThrow(SyntaxError);
    expect(await wifiServerStatus()).toEqual(stopped);
  });
});

describe('texts naming the desktop system', () => {
  it.each([
    ['linux', false],
    ['windows', true],
  ] as const)('on %s, "Windows" appears in every message: %s', (system, named) => {
    for (const text of Object.values(systemTexts(system))) expect(text.includes('Windows')).toBe(named);
  });
});
