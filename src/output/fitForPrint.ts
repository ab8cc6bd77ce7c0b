// Lays the shown report out as it will print before the print starts: scales
// its tables to the page width, splits tables too wide for any sensible
// size into column pieces, and cuts long tables at page ends so headings,
// lines and totals stay together. Everything it does is marks and copies
// that only the print style sheet (print.css) acts on; the next run undoes
// the last one.
import { pageBreaks, type PageLayout } from './pageBreaks';
import { cutIntoPages, measureRows } from './pagePieces';
import {
  LANDSCAPE_PAGE,
  MARK,
  ONE_PAGE_STEPS,
  PORTRAIT_PAGE,
  REPORT_TABLES,
  SCALE_LADDER,
  SCROLLERS,
  SMALLEST_SCALE,
  TARGET_MAIN,
  TARGETS_MANAGEMENT,
  type FitStep,
  type PageSize,
} from './printMarks';
import { anyTableOverflows, applyFitStep, clearFit, scaleStep } from './printLayout';
import { splitWideColumns } from './splitWideColumns';

export { pageBreaks } from './pageBreaks';
export { splitWideColumns } from './splitWideColumns';

// While measuring, the body carries this class so print.css shows the print
// copies on screen.
export const MEASURING_CLASS = 'print-measuring';

export function fitForPrint(landscape = false): void {
  undoLastFit();
  const targets = printTargets();
  if (targets.length === 0) return;
  const page = landscape ? LANDSCAPE_PAGE : PORTRAIT_PAGE;
  const scrolled = rememberScroll();
  const measuring = showAsPrinted(page);
  try {
    for (const target of targets) {
      for (const piece of splitWideColumns(target)) fitPiece(piece, page);
    }
  } finally {
    measuring();
    scrolled();
  }
}

function undoLastFit(): void {
  for (const copy of document.querySelectorAll(`.${MARK.copy}`)) copy.remove();
  for (const original of document.querySelectorAll(`.${MARK.original}`)) original.classList.remove(MARK.original);
  for (const fitted of document.querySelectorAll<HTMLElement>(`.${MARK.fit}, .${MARK.paged}`)) clearFit(fitted);
}

function isShown(element: Element): boolean {
  return element.getClientRects().length > 0;
}

// Management reports print block by block; any other report prints the main
// area as a whole.
function printTargets(): HTMLElement[] {
  const blocks = [...document.querySelectorAll<HTMLElement>(TARGETS_MANAGEMENT)].filter(isShown);
  if (blocks.length > 0) return blocks;
  const main = document.querySelector<HTMLElement>(TARGET_MAIN);
  return main && main.querySelector(REPORT_TABLES) ? [main] : [];
}

function rememberScroll(): () => void {
  const kept = SCROLLERS.flatMap((selector) => {
    const element = document.querySelector<HTMLElement>(selector);
    return element ? [{ element, top: element.scrollTop, left: element.scrollLeft }] : [];
  });
  return () => {
    for (const { element, top, left } of kept) {
      element.scrollTop = top;
      element.scrollLeft = left;
    }
  };
}

function isPrintMedia(media: MediaList): boolean {
  return media.mediaText.split(',').some((query) => /^\s*(only\s+)?print\b/i.test(query));
}

// Not every engine (jsdom among them) knows every kind of rule.
function isRuleOf<K extends 'CSSPageRule' | 'CSSMediaRule'>(rule: CSSRule, kind: K): rule is InstanceType<(typeof globalThis)[K]> {
  const type = (globalThis as Record<string, unknown>)[kind];
  return typeof type === 'function' && rule instanceof type;
}

function printRules(rules: CSSRuleList, out: string[], inPrint: boolean): void {
  for (const rule of rules) {
    if (isRuleOf(rule, 'CSSPageRule')) continue;
    if (isRuleOf(rule, 'CSSMediaRule')) {
      if (inPrint || isPrintMedia(rule.media)) printRules(rule.cssRules, out, true);
    } else if (inPrint) {
      out.push(rule.cssText);
    } else if ('cssRules' in rule) {
      printRules((rule as CSSGroupingRule).cssRules, out, false);
    }
  }
}

function printRulesOfPage(): string {
  const out: string[] = [];
  for (const sheet of document.styleSheets) {
    let rules: CSSRuleList;
    try {
      rules = sheet.cssRules;
    } catch {
      continue; // a sheet from another origin cannot be read, nor can it be ours
    }
    printRules(rules, out, false);
  }
  return out.join('\n');
}

// Applies the print rules to the screen, at the page's width, so that what
// is measured is what will print. Answers the undo.
function showAsPrinted(page: PageSize): () => void {
  const style = document.createElement('style');
  style.textContent = `${printRulesOfPage()}\nbody { width: ${page.width}px !important; }`;
  document.head.append(style);
  document.body.classList.add(MEASURING_CLASS);
  return () => {
    style.remove();
    document.body.classList.remove(MEASURING_CLASS);
  };
}

function wantsOnePage(piece: HTMLElement): boolean {
  return piece.classList.contains(MARK.fitWanted) || piece.querySelector(`.${MARK.fitWanted}`) !== null;
}

function widthScale(piece: HTMLElement): number {
  for (const scale of SCALE_LADDER) {
    applyFitStep(piece, scaleStep(scale));
    if (!anyTableOverflows(piece)) return scale;
  }
  return SMALLEST_SCALE;
}

function candidates(piece: HTMLElement): FitStep[] {
  const scale = widthScale(piece);
  const steps = [scaleStep(scale)];
  if (wantsOnePage(piece)) {
    for (const step of ONE_PAGE_STEPS) steps.push({ ...step, scale: Math.min(step.scale, scale) });
  }
  return steps;
}

// Picks the candidate that prints on the fewest pages (the first of equals),
// then cuts the piece at that candidate's page ends.
function fitPiece(piece: HTMLElement, page: PageSize): void {
  let best: { step: FitStep; layout: PageLayout; rows: HTMLTableRowElement[] } | null = null;
  for (const step of candidates(piece)) {
    applyFitStep(piece, step);
    const { rows, elements, end } = measureRows(piece);
    const layout = pageBreaks(rows, end, page.height);
    if (!best || layout.pages < best.layout.pages) best = { step, layout, rows: elements };
  }
  if (!best) return;
  applyFitStep(piece, best.step);
  if (best.layout.pages <= 1) return;
  piece.classList.add(MARK.paged);
  const { breaks } = best.layout;
  const rows = best.rows;
  if (breaks.length > 0) cutIntoPages(piece, breaks.map((index) => rows[index]));
}
