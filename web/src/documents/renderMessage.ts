// A document as it travels to the render worker. Copying a message costs the
// page's thread time per object in it: a 2,000-row list carries 18,000 cell
// alignments, of which only a handful differ. They travel as one byte per cell
// naming one of the distinct alignments.

import type { CellAlignment, DocumentOptions } from './types';

export interface PackedCellAlignments {
  /** The distinct alignments; an absent cell is `null`. */
  distinct: Array<CellAlignment | null>;
  /** Cells per row. */
  columns: number;
  /** Row after row, the index in `distinct` of each cell's alignment. */
  cells: Uint8Array;
}

export type PackedDocument = Omit<DocumentOptions, 'alignementsCellules'> & { cellulesCompactes?: PackedCellAlignments };

// One byte per cell: at most this many distinct alignments (3 × 3 × 3 values, and absences, fit).
const MAX_DISTINCT = 256;

function alignmentKey(alignment: CellAlignment | undefined): string {
  return alignment ? `${alignment.h ?? ''}|${alignment.v ?? ''}|${alignment.pad ?? ''}` : '';
}

function packAlignments(rows: CellAlignment[][], columns: number): PackedCellAlignments | undefined {
  const distinct: Array<CellAlignment | null> = [];
  const indexOfValue = new Map<string, number>();
  // Rows share their column's object: most cells are found by identity.
  const indexOfObject = new Map<CellAlignment | undefined, number>();
  const cells = new Uint8Array(rows.length * columns);
  for (let r = 0; r < rows.length; r++) {
    const row = rows[r];
    for (let c = 0; c < columns; c++) {
      const alignment = row?.[c];
      let index = indexOfObject.get(alignment);
      if (index === undefined) {
        const key = alignmentKey(alignment);
        index = indexOfValue.get(key);
        if (index === undefined) {
          if (distinct.length === MAX_DISTINCT) return undefined;
          index = distinct.push(alignment ? { ...alignment } : null) - 1;
          indexOfValue.set(key, index);
        }
        indexOfObject.set(alignment, index);
      }
      cells[r * columns + c] = index;
    }
  }
  return { distinct, columns, cells };
}

/** The document with its cell alignments packed; as it is when they cannot be. */
export function packDocument(options: DocumentOptions): PackedDocument | DocumentOptions {
  const { alignementsCellules, ...rest } = options;
  if (!alignementsCellules) return options;
  const columns = alignementsCellules.reduce((widest, row) => Math.max(widest, row?.length ?? 0), options.entetes.length);
  const packed = columns > 0 ? packAlignments(alignementsCellules, columns) : undefined;
  return packed ? { ...rest, cellulesCompactes: packed } : options;
}

/** The document as given to `packDocument`: every cell's alignment as a value, rows sharing the distinct objects. */
export function unpackDocument(message: PackedDocument | DocumentOptions): DocumentOptions {
  if (!('cellulesCompactes' in message) || !message.cellulesCompactes) return message as DocumentOptions;
  const { cellulesCompactes: packed, ...rest } = message;
  const { distinct, columns, cells } = packed;
  const rows: CellAlignment[][] = [];
  for (let start = 0; start < cells.length; start += columns) {
    rows.push(Array.from(cells.subarray(start, start + columns), (index) => distinct[index] ?? (undefined as unknown as CellAlignment)));
  }
  return { ...rest, alignementsCellules: rows };
}
