/** One CSV cell: quoted only when the text holds ";", a double quote or a line break. */
export function csvEscape(value: unknown): string {
  if (value == null) return '';
  const text = String(value);
  return /[;"\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/**
 * Splits one CSV line into cells trimmed of the white space that stands
 * outside quotes; separators and white space inside quotes are kept.
 */
export function csvSplitLine(line: string, separator: string = ';'): string[] {
  const cells: string[] = [];
  let cell = '';
  let quoted = false;
  // Where the cell's quoted text begins and ends, -1 while it has none.
  let quoteStart = -1;
  let quoteEnd = -1;
  const finishCell = () => {
    cells.push(
      quoteStart < 0
        ? cell.trim()
        : cell.slice(0, quoteStart).trimStart() + cell.slice(quoteStart, quoteEnd) + cell.slice(quoteEnd).trimEnd(),
    );
    cell = '';
    quoteStart = -1;
    quoteEnd = -1;
  };
  const text = String(line ?? '');
  for (let i = 0; i < text.length; i++) {
    const ch = text[i]!;
    if (quoted) {
      if (ch === '"' && text[i + 1] === '"') {
        cell += '"';
        i++;
      } else if (ch === '"') {
        quoted = false;
        quoteEnd = cell.length;
      } else {
        cell += ch;
      }
    } else if (ch === '"') {
      quoted = true;
      if (quoteStart < 0) quoteStart = cell.length;
    } else if (ch === separator) {
      finishCell();
    } else {
      cell += ch;
    }
  }
  if (quoted) quoteEnd = cell.length;
  finishCell();
  return cells;
}
