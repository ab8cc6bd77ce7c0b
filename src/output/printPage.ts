// Printing the shown page: through the window's native print panel, with a
// job title and a footer, or through the web view's own print where there
// is no native window. In browser mode there never is one, so the browser's
// own print is used straight away: asking the back end first would only
// fail, leaving a failed request in the console.
import { invoke, shellMode } from '../shell';
import { safeFileName } from '../ui/csv';
import { fitForPrint } from './fitForPrint';
import './print.css';

export interface PrintOptions {
  // The first page is a cover: it gets no footer or page number.
  coverPage?: boolean;
}

// The print job's title doubles as the suggested file name of a saved PDF.
export function printTitle(title: string | null | undefined): string | null {
  return title ? safeFileName(title) : null;
}

function isShown(element: HTMLElement): boolean {
  if (element.closest('[hidden]')) return false;
  // jsdom lays nothing out, so there only the hidden attribute decides.
  if (/jsdom/i.test(navigator.userAgent)) return true;
  return element.getClientRects().length > 0;
}

// The report's "run at" line printed at the foot of every page, if the page
// shows one.
export function printFooter(): string | null {
  const lines = [...document.querySelectorAll<HTMLElement>('.report-run-at')];
  const shown = lines.find(isShown);
  return shown ? (shown.textContent ?? '') : null;
}

function printThroughWebView(landscape: boolean): void {
  const pageRule = document.createElement('style');
  pageRule.textContent = `@page { size: ${landscape ? 'landscape' : 'portrait'}; }`;
  document.head.append(pageRule);
  try {
    window.print();
  } finally {
    pageRule.remove();
  }
}

export async function printPage(landscape = false, title?: string | null, { coverPage = false }: PrintOptions = {}): Promise<void> {
  const windowTitle = document.title;
  if (title) document.title = title;
  try {
    fitForPrint(landscape);
    if (shellMode() === 'browser') {
      printThroughWebView(landscape);
      return;
    }
    const footer = printFooter();
    try {
      await invoke('print_window', { landscape, title: printTitle(title), footer, coverPage });
    } catch {
      printThroughWebView(landscape);
    }
  } finally {
    document.title = windowTitle;
  }
}
