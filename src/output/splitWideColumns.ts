// Tables too wide for the page even at a reduced size (a twelve-month report,
// say) print as several pieces, each repeating the label columns and taking
// its share of the amount columns, each piece on a new page.
import { AMOUNT_HEADER_CELLS, MARK, REPORT_TABLES, SPLIT_SCALE } from './printMarks';
import { anyTableOverflows, applyFitStep, clearFit, lastHeaderCells, printCopy, scaleStep, tableOverflows } from './printLayout';

interface TableShape {
  labels: number;
  cells: number;
}

// The label and header cell counts of a table that can be split by columns,
// or null when its shape does not allow it.
function splittableShape(table: HTMLTableElement): TableShape | null {
  const header = lastHeaderCells(table);
  if (header.length === 0 || header.some((cell) => cell.colSpan > 1)) return null;
  const spansRows = [...table.tBodies].some((body) => [...body.rows].some((row) => [...row.cells].some((cell) => cell.rowSpan > 1)));
  if (spansRows) return null;
  const labels = header.findIndex((cell) => cell.matches(AMOUNT_HEADER_CELLS));
  if (labels <= 0 || header.length - labels < 2) return null;
  return { labels, cells: header.length };
}

function sameShape(table: HTMLTableElement, shape: TableShape): boolean {
  const header = lastHeaderCells(table);
  return header.length === shape.cells && header.findIndex((cell) => cell.matches(AMOUNT_HEADER_CELLS)) === shape.labels;
}

// Removes every cell outside the kept columns; a cell spanning several
// columns keeps the span of those it still covers.
export function keepColumns(table: HTMLTableElement, keep: ReadonlySet<number>): void {
  for (const colgroup of table.querySelectorAll(':scope > colgroup')) colgroup.remove();
  for (const row of [...table.rows]) {
    let column = 0;
    for (const cell of [...row.cells]) {
      const span = cell.colSpan;
      let kept = 0;
      for (let c = column; c < column + span; c += 1) if (keep.has(c)) kept += 1;
      if (kept === 0) cell.remove();
      else if (span > 1) cell.colSpan = kept;
      column += span;
    }
  }
}

function columnsFor(shape: TableShape, firstAmount: number, amountCount: number): Set<number> {
  const keep = new Set<number>();
  for (let c = 0; c < shape.labels; c += 1) keep.add(c);
  for (let c = 0; c < amountCount; c += 1) keep.add(shape.labels + firstAmount + c);
  return keep;
}

// Whether the labels and the first `count` amount columns fit beside each
// other, tried on a copy placed where the table is.
function firstColumnsFit(table: HTMLTableElement, shape: TableShape, count: number): boolean {
  const trial = printCopy(table);
  keepColumns(trial, columnsFor(shape, 0, count));
  table.after(trial);
  const fits = !tableOverflows(trial);
  trial.remove();
  return fits;
}

function mostColumnsThatFit(table: HTMLTableElement, shape: TableShape): number {
  let low = 1;
  let high = shape.cells - shape.labels - 1;
  let fit = 1;
  while (low <= high) {
    const middle = Math.floor((low + high) / 2);
    if (firstColumnsFit(table, shape, middle)) {
      fit = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return fit;
}

// Deals `count` columns into pieces of at most `fit` as evenly as possible:
// 13 columns that fit 5 at a time give 5, 4 and 4.
export function dealColumns(count: number, fit: number): number[] {
  const pieces = Math.ceil(count / Math.max(1, fit));
  const sizes: number[] = [];
  let left = count;
  for (let piece = 0; piece < pieces; piece += 1) {
    const take = Math.ceil(left / (pieces - piece));
    sizes.push(take);
    left -= take;
  }
  return sizes;
}

function firstSplittableWideTable(target: HTMLElement): { table: HTMLTableElement; shape: TableShape } | null {
  for (const table of target.querySelectorAll<HTMLTableElement>(REPORT_TABLES)) {
    if (!tableOverflows(table)) continue;
    const shape = splittableShape(table);
    if (shape) return { table, shape };
  }
  return null;
}

// Splits the target when one of its report tables is too wide for the page
// at the split scale. Answers the pieces to fit: the target itself, or the
// copies that replace it in print.
export function splitWideColumns(target: HTMLElement): HTMLElement[] {
  applyFitStep(target, scaleStep(SPLIT_SCALE));
  if (!anyTableOverflows(target)) return [target];

  const wide = firstSplittableWideTable(target);
  if (!wide) return [target];
  const { table, shape } = wide;

  const sizes = dealColumns(shape.cells - shape.labels, mostColumnsThatFit(table, shape));
  const pieces: HTMLElement[] = [];
  let firstAmount = 0;
  for (const size of sizes) {
    const piece = printCopy(target);
    const keep = columnsFor(shape, firstAmount, size);
    for (const alike of piece.querySelectorAll<HTMLTableElement>(REPORT_TABLES)) {
      if (sameShape(alike, shape)) keepColumns(alike, keep);
    }
    piece.classList.add(MARK.copy);
    if (pieces.length > 0) piece.classList.add(MARK.pageBreak);
    (pieces[pieces.length - 1] ?? target).after(piece);
    pieces.push(piece);
    firstAmount += size;
  }
  clearFit(target);
  target.classList.add(MARK.original);
  return pieces;
}
