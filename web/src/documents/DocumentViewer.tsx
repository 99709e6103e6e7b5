// The A4 preview dialog from which documents are printed, saved or shared.

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { shareFile } from '../bridge';
import { useDialog } from '../ui';
import { BACK_VIEWER_EVENT, VIEWER_BACKDROP_CLASS } from '../app';
import type { ProgressFn } from './generator';
import { normalOrientation, orientationName } from './geometry';
import { OrientationSelector } from './OrientationSelector';
import { prepareRenderer } from './output';
import type { DocumentKind, DocumentOptions, Orientation } from './types';
import { ViewerSheet } from './ViewerSheet';
import { fitScale, nextAutoScale, sheetSize, stepScale, viewerPages, zoomPercent, type ZoomMode } from './viewerModel';

export type ViewerAction = (onProgress: ProgressFn) => Promise<unknown> | unknown;

export interface DocumentViewerProps {
  options: DocumentOptions;
  typeDocument?: DocumentKind;
  nomFichierPdf?: string;
  statutOperation?: string;
  /** A training title is drawn on one page. */
  pageUnique?: boolean;
  onPrint: ViewerAction;
  onSave: ViewerAction;
  onOpenExternal?: ViewerAction;
  onShare?: () => void;
  genererPdfBase64?: (onProgress: ProgressFn) => Promise<{ ok: boolean; base64?: string }>;
  onOrientationChange(orientation: Orientation): void;
  onClose(): void;
}

function useStageSize(stage: { current: HTMLDivElement | null }): { w: number; h: number } {
  const [size, setSize] = useState({ w: 0, h: 0 });
  useLayoutEffect(() => {
    const element = stage.current;
    if (!element) return undefined;
    const measure = () => setSize({ w: element.clientWidth, h: element.clientHeight });
    measure();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(element);
    window.addEventListener('resize', measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, []);
  return size;
}

export function DocumentViewer(props: DocumentViewerProps) {
  const { options } = props;
  const orientation = normalOrientation(options.orientation);
  const pages = viewerPages(options, orientation, props.pageUnique);
  const [page, setPage] = useState(1);
  const [mode, setMode] = useState<ZoomMode>('width');
  const [scale, setScale] = useState(1);
  const [fullScreen, setFullScreen] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [status, setStatus] = useState('');
  const [busy, setBusy] = useState(false);
  const dialog = useDialog({ onClose: () => closeOrMenu(), initialFocus: '[data-testid="apercu-telecharger-pdf"]' });
  const stage = useRef<HTMLDivElement>(null);
  const sheet = useRef<HTMLDivElement>(null);
  const stageSize = useStageSize(stage);
  const natural = sheetSize(orientation);
  const current = Math.min(page, pages.length);

  // Drawn sheet first, then the generator gets ready for the save or print that usually follows.
  useEffect(() => prepareRenderer(options), []);

  useEffect(() => {
    setPage(1);
    setMode('width');
  }, [orientation, options.titre]);

  useLayoutEffect(() => {
    if (mode === 'manual' || stageSize.w === 0) return;
    const drawn = { w: natural.w, h: Math.max(natural.h, sheet.current?.offsetHeight ?? 0) };
    setScale((s) => nextAutoScale(s, fitScale(mode, stageSize, drawn)));
  });

  const closeOrMenu = () => (menuOpen ? setMenuOpen(false) : props.onClose());

  useEffect(() => {
    const onBack = (event: Event) => {
      event.preventDefault();
      closeOrMenu();
    };
    window.addEventListener(BACK_VIEWER_EVENT, onBack);
    return () => window.removeEventListener(BACK_VIEWER_EVENT, onBack);
  });

  const run = async (label: string, action: ViewerAction) => {
    setMenuOpen(false);
    setBusy(true);
    setStatus(label);
    const progress: ProgressFn = (f) => setStatus(`${label} ${Math.round(f * 100)} %`);
    try {
      await action(progress);
    } finally {
      setBusy(false);
      setStatus('');
      if (!dialog.current?.contains(document.activeElement)) dialog.current?.focus();
    }
  };
  const name = orientationName(orientation);
  const print = () => run(`Préparation de l'impression A4 ${name}…`, props.onPrint);
  const save = () => run(`Enregistrement du PDF A4 ${name}…`, props.onSave);
  const share = async () => {
    setMenuOpen(false);
    if (props.onShare) return props.onShare();
    if (!props.genererPdfBase64) return undefined;
    setBusy(true);
    setStatus('Préparation du partage PDF…');
    try {
      const pdf = await props.genererPdfBase64((f) => setStatus(`Préparation du partage PDF… ${Math.round(f * 100)} %`));
      if (!pdf.ok || !pdf.base64) {
        setStatus('');
        setBusy(false);
        return save();
      }
      const shared = await shareFile(props.nomFichierPdf || `document-kuvela-${orientation}.pdf`, 'application/pdf', pdf.base64, options.titre);
      setStatus(shared.message);
    } catch {
      setStatus('Partage PDF impossible.');
    }
    setBusy(false);
    return undefined;
  };

  const changeScale = (direction: 1 | -1) => {
    setMode('manual');
    setScale((s) => stepScale(s, direction));
  };
  const frameSize = { width: `${Math.ceil(natural.w * scale)}px`, height: `${Math.ceil(Math.max(natural.h, sheet.current?.offsetHeight ?? 0) * scale)}px` };
  const shown = status || props.statutOperation || '';

  return (
    <div class={`${VIEWER_BACKDROP_CLASS}${fullScreen ? ' kuvela-doc-full-screen' : ''}`}>
      <div
        ref={dialog}
        tabIndex={-1}
        class="kuvela-doc-viewer"
        role="dialog"
        aria-modal="true"
        aria-label={`Visualiseur PDF A4 : ${options.titre}`}
        data-testid="visualiseur-a4-interne"
        data-pdf-source="a4-proportionnel"
      >
        <div class="kuvela-doc-bar" data-testid="barre-doc-superieure">
          <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid="doc-btn-retour" aria-label="Retour à l'écran précédent" onClick={props.onClose}>
            Retour
          </button>
          <h2 class="kuvela-doc-bar-title" title={options.titre}>{options.titre}</h2>
          <OrientationSelector
            valeur={orientation}
            typeDocument={props.typeDocument ?? 'fiche'}
            compact
            testIdPrefix="orientation-apercu"
            groupLabel="Orientation A4"
            onChange={(value) => value !== orientation && props.onOrientationChange(value)}
          />
          <button type="button" class="kuvela-btn kuvela-btn-ghost" data-testid="fermer-apercu" aria-label="Fermer le visualiseur documentaire" onClick={props.onClose}>
            Fermer
          </button>
        </div>
        <div class="kuvela-doc-bar kuvela-doc-zoombar">
          <button type="button" class="kuvela-btn" data-testid="doc-page-prec" disabled={current <= 1} onClick={() => setPage(current - 1)}>Préc.</button>
          <span data-testid="doc-page-ind">Page {current} sur {pages.length}</span>
          <button type="button" class="kuvela-btn" data-testid="doc-page-suiv" disabled={current >= pages.length} onClick={() => setPage(current + 1)}>Suiv.</button>
          <span class="kuvela-doc-bar-gap" />
          <button type="button" class="kuvela-btn" data-testid="doc-zoom-moins" aria-label="Zoom arrière" onClick={() => changeScale(-1)}>−</button>
          <span data-testid="doc-zoom-pct" class="kuvela-doc-pct">{zoomPercent(scale)}</span>
          <button type="button" class="kuvela-btn" data-testid="doc-zoom-plus" aria-label="Zoom avant" onClick={() => changeScale(1)}>+</button>
          <button type="button" class={`kuvela-btn${mode === 'width' ? ' kuvela-orient-on' : ''}`} aria-pressed={mode === 'width'} data-testid="doc-zoom-fit" title="Ajuster à la largeur" onClick={() => setMode('width')}>Largeur</button>
          <button type="button" class={`kuvela-btn${mode === 'page' ? ' kuvela-orient-on' : ''}`} aria-pressed={mode === 'page'} data-testid="doc-zoom-page" title="Ajuster à la page entière" onClick={() => setMode('page')}>Page</button>
          <button type="button" class="kuvela-btn" data-testid="doc-plein-ecran" onClick={() => setFullScreen((f) => !f)}>{fullScreen ? 'Réduire' : 'Plein écran'}</button>
        </div>
        <div ref={stage} class="kuvela-doc-stage" tabIndex={0} aria-label="Page du document">
          <div class="kuvela-doc-frame" style={frameSize}>
            <div ref={sheet} class="kuvela-doc-scaled" style={{ transform: `scale(${scale})` }}>
              <ViewerSheet options={options} orientation={orientation} rows={pages[current - 1]!} page={current} pages={pages.length} />
            </div>
          </div>
        </div>
        <div class="kuvela-doc-bar" data-testid="barre-doc-inferieure">
          <span class="kuvela-doc-status" role="status" aria-live="polite" data-testid="doc-statut">{shown}</span>
          <button type="button" class="kuvela-btn" data-testid="apercu-imprimer" disabled={busy} onClick={() => void print()}>Imprimer</button>
          <button type="button" class="kuvela-btn kuvela-btn-primary" data-testid="apercu-telecharger-pdf" disabled={busy} onClick={() => void save()}>Enregistrer PDF</button>
          {(props.onShare || props.genererPdfBase64) && (
            <button type="button" class="kuvela-btn" data-testid="apercu-partager" disabled={busy} onClick={() => void share()}>Partager</button>
          )}
          {props.onOpenExternal && (
            <div class="kuvela-doc-menu-wrap">
              <button type="button" class="kuvela-btn" data-testid="doc-menu-plus-actions" aria-label="Autres options PDF" aria-expanded={menuOpen} onClick={() => setMenuOpen((m) => !m)}>⋯</button>
              {menuOpen && (
                <div class="kuvela-doc-menu" role="menu">
                  <button type="button" role="menuitem" class="kuvela-btn kuvela-btn-ghost" data-testid="apercu-ouvrir-externe" onClick={() => void run(`Enregistrement du PDF A4 ${name}…`, props.onOpenExternal!)}>
                    Ouvrir dans lecteur externe
                  </button>
                </div>
              )}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
