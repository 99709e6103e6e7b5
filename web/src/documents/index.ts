// Documents and printing: layout, output, the A4 viewer and the module and shell documents.
import './documents.css';

export type { CellAlignment, Density, DocumentKind, DocumentOptions, DocumentSection, FieldPair, HAlign, OfficialAward, Orientation, OutputResult, VAlign } from './types';
export { formatName, normalOrientation, orientationLabel, orientationName, pageGeometry, readOrientationPrefs, recommendedOrientation, resetOrientationPrefs, saveOrientation, type OrientationPrefs, type PageGeometry } from './geometry';
export { buildPdfDefinition, PDF_FONT_FAMILY } from './pdfDefinition';
export { COLOURS } from './layoutRules';
export { buildPrintHtml, escapeHtml } from './printHtml';
export { loadPdfGenerator, renderPdfBase64, type ProgressFn } from './generator';
export { exportPdfBase64, printDocument, savePdf } from './output';
export { DocumentViewer, type DocumentViewerProps, type ViewerAction } from './DocumentViewer';
export { OrientationSelector } from './OrientationSelector';
export { PreviewViewer } from './PreviewViewer';
export { LAYING_OUT, LayoutWait, useLaidOut } from './LayoutWait';
export { StatementActions } from './StatementActions';
export {
  cellKey,
  cssCellStyle,
  defaultColumnAlignment,
  HEADER_ROW,
  overrideCount,
  readTableAlignment,
  resolveCellAlignment,
  saveTableAlignment,
  type TableAlignmentPrefs,
} from './alignment';
export { blankFormOptions, composeModuleDocument, sheetReference, shortLabels, type ModuleDocumentRequest } from './moduleDocuments';
export { journalStatement, journalTimestamp, synthesisReport, teamAccessStatement, type PreviewRequest } from './reports';
