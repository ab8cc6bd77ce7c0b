// Small pieces of print layout shared by the fitting steps: styling a piece
// at a scale, spotting tables that run wider than their box, and copying
// parts of the page for print.
import { MARK, VAR, type FitStep } from './printMarks';

// Tolerance for the browser's rounding of widths.
const OVERFLOW_SLACK = 1;

export function applyFitStep(piece: HTMLElement, step: FitStep): void {
  piece.classList.add(MARK.fit);
  piece.style.setProperty(VAR.size, String(step.scale));
  if (step.padding === null) {
    piece.classList.remove(MARK.tight);
    piece.style.removeProperty(VAR.padding);
    piece.style.removeProperty(VAR.lines);
  } else {
    piece.classList.add(MARK.tight);
    piece.style.setProperty(VAR.padding, `${step.padding}px`);
    piece.style.setProperty(VAR.lines, String(step.lines));
  }
}

export function scaleStep(scale: number): FitStep {
  return { scale, padding: null, lines: null };
}

// Back to the size it shows on screen.
export function clearFit(element: HTMLElement): void {
  element.classList.remove(MARK.fit, MARK.tight, MARK.paged);
  element.style.removeProperty(VAR.size);
  element.style.removeProperty(VAR.padding);
  element.style.removeProperty(VAR.lines);
}

export function tableOverflows(table: HTMLElement): boolean {
  const parent = table.parentElement;
  if (!parent) return false;
  return table.getBoundingClientRect().width > parent.getBoundingClientRect().width + OVERFLOW_SLACK;
}

export function anyTableOverflows(element: HTMLElement): boolean {
  return [...element.querySelectorAll<HTMLElement>('table')].some(tableOverflows);
}

// A deep copy for print. Ids are dropped so that the page's own lookups keep
// finding the original.
export function printCopy<T extends HTMLElement>(element: T): T {
  const copy = element.cloneNode(true) as T;
  copy.removeAttribute('id');
  for (const withId of copy.querySelectorAll('[id]')) withId.removeAttribute('id');
  return copy;
}

// The element in `copy` at the same place as `inside` is in `original`.
export function counterpart<T extends Element>(original: Element, copy: Element, inside: T): T {
  const path: number[] = [];
  for (let node: Element = inside; node !== original; node = node.parentElement!) {
    path.unshift([...node.parentElement!.children].indexOf(node));
  }
  return path.reduce<Element>((at, index) => at.children[index], copy) as T;
}

// The cells of a table's last header row, or none.
export function lastHeaderCells(table: HTMLTableElement): HTMLTableCellElement[] {
  const rows = table.tHead?.rows;
  if (!rows || rows.length === 0) return [];
  return [...rows[rows.length - 1].cells];
}
