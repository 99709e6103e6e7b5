// Pages and zoom of the A4 viewer, apart from drawing.

import type { DocumentOptions, Orientation } from './types';

export const ZOOM_MIN = 0.2;
export const ZOOM_MAX = 2;
export const ZOOM_STEP = 0.12;
const AUTO_TOLERANCE = 0.004;
const STAGE_GAP = 20;
const STAGE_MIN = 240;

export type ZoomMode = 'width' | 'page' | 'manual';

export function sheetSize(orientation: Orientation): { w: number; h: number } {
  return orientation === 'landscape' ? { w: 1123, h: 794 } : { w: 794, h: 1123 };
}

export function rowsPerPage(orientation: Orientation): number {
  return orientation === 'landscape' ? 12 : 18;
}

/** Row ranges [start, end) of each viewer page; one page holds everything for sheets and sectioned documents. */
export function viewerPages(options: Pick<DocumentOptions, 'lignes' | 'sections' | 'pairesFiche'>, orientation: Orientation, singlePage = false): Array<[number, number]> {
  const rows = options.lignes.length;
  if (singlePage || (options.sections?.length ?? 0) > 0 || (options.pairesFiche?.length ?? 0) > 0) return [[0, rows]];
  const size = rowsPerPage(orientation);
  const pages: Array<[number, number]> = [];
  for (let start = 0; start < rows; start += size) pages.push([start, Math.min(rows, start + size)]);
  return pages.length ? pages : [[0, 0]];
}

export function clampScale(scale: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round(scale * 1000) / 1000));
}

export function stepScale(scale: number, direction: 1 | -1): number {
  return clampScale(scale + direction * ZOOM_STEP);
}

export function fitScale(mode: 'width' | 'page', stage: { w: number; h: number }, sheet: { w: number; h: number }): number {
  const byWidth = Math.max(STAGE_MIN, stage.w - STAGE_GAP) / sheet.w;
  const byHeight = Math.max(STAGE_MIN, stage.h - STAGE_GAP) / sheet.h;
  return clampScale(mode === 'width' ? Math.min(1, byWidth) : Math.min(1, byWidth, byHeight));
}

/** An automatic mode only moves the scale for a real change, so a resize loop settles. */
export function nextAutoScale(current: number, wanted: number): number {
  return Math.abs(current - wanted) > AUTO_TOLERANCE ? wanted : current;
}

export function zoomPercent(scale: number): string {
  return `${Math.round(scale * 100)} %`;
}
