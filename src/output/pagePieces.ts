// Measuring a piece's table rows as they will print, and cutting the piece's
// tables at the chosen page ends into pieces that each repeat the header.
import type { MeasuredRow, RowKind } from './pageBreaks';
import { HEADING_ROWS, MARK, REPORT_TABLES, TOTAL_ROWS } from './printMarks';
import { counterpart, lastHeaderCells, printCopy } from './printLayout';

export interface PieceRows {
  rows: MeasuredRow[];
  elements: HTMLTableRowElement[];
  end: number;
}

function rowKind(row: HTMLTableRowElement): RowKind {
  if (row.matches(HEADING_ROWS)) return 'heading';
  if (row.matches(TOTAL_ROWS)) return 'total';
  return 'line';
}

function bodyAndFooterRows(table: HTMLTableElement): HTMLTableRowElement[] {
  const rows = [...table.tBodies].flatMap((body) => [...body.rows]);
  return table.tFoot ? [...rows, ...table.tFoot.rows] : rows;
}

// Rows with a height (hidden ones print nothing), in page pixels from the
// piece's top.
export function measureRows(piece: HTMLElement): PieceRows {
  const box = piece.getBoundingClientRect();
  const rows: MeasuredRow[] = [];
  const elements: HTMLTableRowElement[] = [];
  for (const table of piece.querySelectorAll<HTMLTableElement>(REPORT_TABLES)) {
    const headerHeight = table.tHead ? table.tHead.getBoundingClientRect().height : 0;
    for (const row of bodyAndFooterRows(table)) {
      const rect = row.getBoundingClientRect();
      if (rect.height <= 0) continue;
      rows.push({ top: rect.top - box.top, bottom: rect.bottom - box.top, kind: rowKind(row), headerHeight });
      elements.push(row);
    }
  }
  return { rows, elements, end: box.height };
}

// Column widths as shares of the table, from its header, so that every page
// piece of a table lines up with the first. Null when a header cell spans
// columns. Cells that are not shown take no column.
function columnShares(table: HTMLTableElement): number[] | null {
  const cells = lastHeaderCells(table).filter((cell) => getComputedStyle(cell).display !== 'none');
  if (cells.length === 0 || cells.some((cell) => cell.colSpan > 1)) return null;
  const width = table.getBoundingClientRect().width;
  if (width <= 0) return null;
  return cells.map((cell) => (cell.getBoundingClientRect().width / width) * 100);
}

function fixColumns(table: HTMLTableElement, shares: readonly number[]): void {
  for (const colgroup of table.querySelectorAll(':scope > colgroup')) colgroup.remove();
  const colgroup = document.createElement('colgroup');
  for (const share of shares) {
    const col = document.createElement('col');
    col.style.width = `${share.toFixed(3)}%`;
    colgroup.append(col);
  }
  table.prepend(colgroup);
  table.style.tableLayout = 'fixed';
}

// Moves the row, the rows after it in its section and every later section
// into a new table with the same columns and header, on a new page.
function cutTableAt(row: HTMLTableRowElement, piece: HTMLElement): void {
  const section = row.parentElement as HTMLTableSectionElement;
  const table = section.parentElement as HTMLTableElement;
  const rest = table.cloneNode(false) as HTMLTableElement;
  for (const colgroup of table.querySelectorAll(':scope > colgroup')) rest.append(colgroup.cloneNode(true));
  if (table.tHead) rest.append(table.tHead.cloneNode(true));

  const restSection = section.cloneNode(false) as HTMLTableSectionElement;
  const moving: Element[] = [];
  for (let at: Element | null = row; at; at = at.nextElementSibling) moving.push(at);
  restSection.append(...moving);
  rest.append(restSection);
  const laterSections: Element[] = [];
  for (let at = section.nextElementSibling; at; at = at.nextElementSibling) laterSections.push(at);
  rest.append(...laterSections);
  if (section.children.length === 0) section.remove();

  const found = table.parentElement?.closest('.card');
  const card = found && found !== piece && piece.contains(found) ? found : null;
  const wrapper = card ? (card.cloneNode(false) as HTMLElement) : document.createElement('div');
  wrapper.classList.add(MARK.pageBreak);
  wrapper.append(rest);
  (card ?? table).after(wrapper);
}

// Replaces the piece in print by a copy whose tables are cut before each of
// the break rows.
export function cutIntoPages(piece: HTMLElement, breakRows: readonly HTMLTableRowElement[]): void {
  const tables = [...piece.querySelectorAll<HTMLTableElement>(REPORT_TABLES)];
  const shares = tables.map(columnShares);
  const copy = printCopy(piece);
  const copyTables = tables.map((table) => counterpart(piece, copy, table));
  const copyRows = breakRows.map((row) => counterpart(piece, copy, row));
  copyTables.forEach((table, i) => {
    const tableShares = shares[i];
    if (tableShares) fixColumns(table, tableShares);
  });
  for (const row of [...copyRows].reverse()) cutTableAt(row, copy);
  copy.classList.remove(MARK.original);
  copy.classList.add(MARK.copy);
  piece.classList.add(MARK.original);
  piece.after(copy);
}
