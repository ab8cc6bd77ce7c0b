// The sizes, steps and marks that fitting a report for print works with.
// The marks are read by print.css; keep the two in step.

export interface PageSize {
  width: number;
  height: number;
}

// The printable area of a page in CSS pixels.
export const PORTRAIT_PAGE: PageSize = { width: 675, height: 875 };
export const LANDSCAPE_PAGE: PageSize = { width: 900, height: 650 };

export const SCALE_LADDER = [1, 0.95, 0.9, 0.85, 0.8, 0.75, 0.7, 0.65, 0.6] as const;
export const SMALLEST_SCALE = 0.6;
// Below this a table is easier to read split into column pieces.
export const SPLIT_SCALE = 0.8;

export interface FitStep {
  scale: number;
  padding: number | null;
  lines: number | null;
}

// Tighter and tighter settings tried when a report asks to fit on one page.
export const ONE_PAGE_STEPS: readonly FitStep[] = [
  { scale: 0.97, padding: 4, lines: 1.4 },
  { scale: 0.94, padding: 3.5, lines: 1.35 },
  { scale: 0.91, padding: 3, lines: 1.32 },
  { scale: 0.88, padding: 2.5, lines: 1.28 },
  { scale: 0.85, padding: 2, lines: 1.24 },
  { scale: 0.81, padding: 1.5, lines: 1.2 },
];

// Report tables, and the kinds of their rows. The plain statement tables of
// this app name their heading and total rows in their own words, so those
// are listed beside the general names.
export const REPORT_TABLES = 'table.statement:not(.snapshot-table), table.general-ledger';
export const HEADING_ROWS = '.group-row, .gl-account, .section-title, .subgroup-title';
export const TOTAL_ROWS = '.subtotal, .gl-total, .gross-profit tr, tfoot tr, .subtotal-row, .group-total, .total-row, .summary-row';
export const AMOUNT_HEADER_CELLS = '.col-amount, .amount-cell';

export const TARGETS_MANAGEMENT = '.mr-report';
export const TARGET_MAIN = '.main';
export const SCROLLERS = ['.main', '.content'] as const;

export const MARK = {
  fit: 'print-fit',
  tight: 'print-tight',
  paged: 'print-paged',
  original: 'print-original',
  copy: 'print-copy',
  pageBreak: 'print-page-break',
  fitWanted: 'print-fit-wanted',
} as const;

export const VAR = {
  size: '--print-size',
  padding: '--print-padding',
  lines: '--print-lines',
} as const;
