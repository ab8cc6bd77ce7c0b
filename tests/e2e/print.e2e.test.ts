import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { build } from 'vite';
import { launchBrowser, offerProtectionAsMade, repoRoot, saveScreenshot, startApp, withBusyMachineLimits, type RunningApp } from './harness';

// Fitting reports for print needs real layout, so it runs here in Chromium
// against the running app. The page exposes nothing of its own code, so the
// fitting module is bundled from source here and added to the page; the
// audit log page's own Print / PDF button is exercised as the app ships it.

const PORTRAIT = { width: 675, height: 875 };
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'].map((m) => `${m} 2025`);

async function bundleFitting(): Promise<string> {
  const result = await build({
    configFile: false,
    logLevel: 'silent',
    root: repoRoot,
    build: { write: false, minify: false, lib: { entry: join(repoRoot, 'src/output/fitForPrint.ts'), formats: ['iife'], name: 'printFitting' } },
  });
  const output = (Array.isArray(result) ? result[0] : result) as { output: { type: string; code?: string }[] };
  const chunk = output.output.find((part) => part.type === 'chunk');
  if (!chunk?.code) throw new Error('bundling the print fitting gave no code');
  return chunk.code;
}

interface ReportShape {
  columns: string[];
  // Letters per body row: H heading, L line, T total.
  rows: string;
  amount?: string;
}

// A statement table as the report pages draw it: a code and a name column,
// then the amount columns.
function reportHtml({ columns, rows, amount = '1,234,567.89' }: ReportShape): string {
  const width = columns.length + 2;
  const header = `<tr><th class="code-cell">Code</th><th class="name-cell">Account</th>${columns.map((c) => `<th class="amount-cell">${c}</th>`).join('')}</tr>`;
  const amounts = columns.map(() => `<td class="amount-cell">${amount}</td>`).join('');
  const body = [...rows]
    .map((kind, i) => {
      if (kind === 'H') return `<tr class="section-title" data-row="${i}"><td colspan="${width}">Group ${i}</td></tr>`;
      const cls = kind === 'T' ? ' class="subtotal-row"' : '';
      return `<tr${cls} data-row="${i}"><td class="code-cell">${4000 + i}</td><td class="name-cell">${kind === 'T' ? 'Total' : 'Account'} ${i}</td>${amounts}</tr>`;
    })
    .join('');
  return `<div class="print-fixture"><h1 class="page-title">Report</h1><div class="card statement-card"><table class="statement"><thead>${header}</thead><tbody>${body}</tbody></table></div></div>`;
}

// Groups of a heading, some lines and a total.
function groups(count: number, lines: number): string {
  return Array.from({ length: count }, () => `H${'L'.repeat(lines)}T`).join('');
}

describe('print fitting and printing in Chromium', () => {
  let app: RunningApp;
  let browser: Browser;
  let context: BrowserContext;
  let fitting: string;
  let printCss: string;

  async function openApp(): Promise<Page> {
    const page = withBusyMachineLimits(await context.newPage());
    await page.goto(app.url);
    await page.waitForSelector('html[data-booted="1"]');
    return page;
  }

  beforeAll(async () => {
    [fitting, app] = await Promise.all([bundleFitting(), startApp()]);
    printCss = readFileSync(join(repoRoot, 'src/output/print.css'), 'utf8');
    browser = await launchBrowser(app.home);
    // One context, so every tab shares what the first start remembered. The
    // app's content security policy would refuse the scripts the test adds.
    context = await browser.newContext({ viewport: { width: 1400, height: 900 }, bypassCSP: true });
    await offerProtectionAsMade(context);
    const page = await openApp();
    await page.getByLabel('I agree to the Terms of Service and Privacy Policy').check();
    await page.getByRole('button', { name: 'Continue without an account' }).click();
    await page.getByRole('heading', { name: 'Start your company' }).waitFor();
    await page.getByRole('button', { name: 'Just look around' }).click();
    await page.locator('dialog.welcome-dialog[open]').waitFor({ state: 'detached' }).catch(() => undefined);
    await page.close();
  }, 60_000);
  afterAll(async () => {
    await browser?.close();
    await app?.stop();
  });

  describe('fitForPrint', () => {
    let page: Page;

    beforeAll(async () => {
      page = await openApp();
      await page.locator('.main').waitFor();
      await page.addScriptTag({ content: fitting });
      await page.addStyleTag({ content: printCss });
      // Only the test's report is in the main area.
      await page.evaluate(() => {
        for (const child of document.querySelectorAll('.main > .page-frame > *')) (child as HTMLElement).style.display = 'none';
      });
    });
    afterAll(() => page?.close());

    async function showReport(shape: ReportShape): Promise<void> {
      await page.emulateMedia({ media: 'screen' });
      await page.setViewportSize({ width: 1400, height: 900 });
      await page.evaluate((html) => {
        document.querySelectorAll('.print-fixture, .print-copy').forEach((element) => element.remove());
        document.querySelector('.main > .page-frame')!.insertAdjacentHTML('beforeend', html);
      }, reportHtml(shape));
    }

    const fit = (landscape = false) =>
      page.evaluate((wide) => (window as unknown as { printFitting: { fitForPrint: (l: boolean) => void } }).printFitting.fitForPrint(wide), landscape);

    // Lays the page out as the printer will: print media at the page width.
    async function asPrinted(size = PORTRAIT): Promise<void> {
      await page.setViewportSize(size);
      await page.emulateMedia({ media: 'print' });
    }

    test('a report that fits the page prints at full size on one page with no copies', async () => {
      await showReport({ columns: ['2025'], rows: 'HLLLT' });
      await fit();
      const state = await page.evaluate(() => ({
        size: document.querySelector<HTMLElement>('.main')!.style.getPropertyValue('--print-size'),
        paged: document.querySelectorAll('.print-paged').length,
        copies: document.querySelectorAll('.print-copy').length,
        originals: document.querySelectorAll('.print-original').length,
      }));
      expect(state).toEqual({ size: '1', paged: 0, copies: 0, originals: 0 });
    });

    test('a slightly wide report is scaled down rather than split', async () => {
      await showReport({ columns: [...MONTHS.slice(0, 5), 'Total'], rows: 'HLLLT' });
      await fit();
      const state = await page.evaluate(() => ({
        size: Number(document.querySelector<HTMLElement>('.main')!.style.getPropertyValue('--print-size')),
        copies: document.querySelectorAll('.print-copy').length,
      }));
      expect(state.copies).toBe(0);
      expect(state.size).toBeLessThan(1);
      expect(state.size).toBeGreaterThanOrEqual(0.8);
      await asPrinted();
      const overflow = await page.evaluate(() => {
        const table = document.querySelector('.print-fixture table')!;
        return table.getBoundingClientRect().width - table.parentElement!.getBoundingClientRect().width;
      });
      expect(overflow).toBeLessThanOrEqual(1);
    });

    test('a twelve-month report splits into pieces of nearly equal columns, each repeating the labels on a new page', async () => {
      await showReport({ columns: [...MONTHS, 'Total'], rows: 'HLLLLT' });
      await fit();
      const pieces = await page.evaluate(() =>
        [...document.querySelectorAll<HTMLElement>('.main.print-copy')].map((piece) => ({
          newPage: piece.classList.contains('print-page-break'),
          header: [...piece.querySelectorAll('.print-fixture thead th')].map((th) => th.textContent),
          bodyCells: [...piece.querySelectorAll('.print-fixture tbody tr:not(.section-title)')].map((row) => row.children.length),
        })),
      );
      const original = await page.evaluate(() => document.querySelector('.main:not(.print-copy)')!.classList.contains('print-original'));
      expect(original).toBe(true);
      expect(pieces.length).toBeGreaterThanOrEqual(2);
      const amountCounts = pieces.map((piece) => piece.header.length - 2);
      expect(amountCounts.reduce((a, b) => a + b, 0)).toBe(13);
      expect(Math.max(...amountCounts) - Math.min(...amountCounts)).toBeLessThanOrEqual(1);
      expect(pieces.map((piece) => piece.newPage)).toEqual(pieces.map((_, i) => i > 0));
      expect(pieces.flatMap((piece) => piece.header.slice(0, 2))).toEqual(pieces.flatMap(() => ['Code', 'Account']));
      expect(pieces.flatMap((piece) => piece.header.slice(2))).toEqual([...MONTHS, 'Total']);
      for (const piece of pieces) expect(new Set(piece.bodyCells)).toEqual(new Set([piece.header.length]));

      await asPrinted();
      await saveScreenshot(page, 'print-twelve-months');
      const overflowing = await page.evaluate(() =>
        [...document.querySelectorAll('.main.print-copy table')].filter(
          (table) => table.getBoundingClientRect().width > table.parentElement!.getBoundingClientRect().width + 1,
        ).length,
      );
      expect(overflowing).toBe(0);
    });

    test('a long report is cut into page pieces that repeat the header and keep totals with their lines', async () => {
      await showReport({ columns: ['2025'], rows: groups(12, 7) });
      await fit();
      const pieces = await page.evaluate(() => {
        const copy = document.querySelector<HTMLElement>('.main.print-copy')!;
        return [...copy.querySelectorAll('.print-fixture table')].map((table) => ({
          header: table.querySelectorAll('thead tr').length,
          rows: [...table.querySelectorAll('tbody tr')].map((row) => ({ n: Number(row.getAttribute('data-row')), cls: row.className })),
          newPage: table.closest('.print-page-break') !== null,
        }));
      });
      const rowCount = 12 * 9;
      expect(pieces.length).toBeGreaterThanOrEqual(3);
      expect(pieces.flatMap((piece) => piece.rows.map((row) => row.n))).toEqual([...Array(rowCount).keys()]);
      expect(pieces.map((piece) => piece.header)).toEqual(pieces.map(() => 1));
      expect(pieces.map((piece) => piece.newPage)).toEqual(pieces.map((_, i) => i > 0));
      for (const piece of pieces.slice(1)) expect(piece.rows[0].cls).not.toBe('subtotal-row');
      for (const piece of pieces.slice(0, -1)) expect(piece.rows[piece.rows.length - 1].cls).not.toBe('section-title');

      // Printed, no page piece is taller than a page.
      await asPrinted();
      await saveScreenshot(page, 'print-long-report');
      const heights = await page.evaluate(() => {
        const copy = document.querySelector<HTMLElement>('.main.print-copy')!;
        const pieceTops = [copy, ...copy.querySelectorAll('.print-page-break')].map((piece) => piece.getBoundingClientRect().top);
        const bottom = copy.getBoundingClientRect().bottom;
        return pieceTops.map((top, i) => (pieceTops[i + 1] ?? bottom) - top);
      });
      for (const height of heights) expect(height).toBeLessThanOrEqual(PORTRAIT.height + 1);
    });

    test('printing twice leaves one set of copies', async () => {
      await showReport({ columns: [...MONTHS, 'Total'], rows: groups(10, 6) });
      const count = () =>
        page.evaluate(() => ({
          copies: document.querySelectorAll('.print-copy').length,
          originals: document.querySelectorAll('.print-original').length,
          tables: document.querySelectorAll('table.statement').length,
        }));
      await fit();
      const first = await count();
      expect(first.copies).toBeGreaterThan(1);
      await fit();
      await expect(count()).resolves.toEqual(first);
      await fit(true);
      await fit();
      await expect(count()).resolves.toEqual(first);
    });
  });

  describe('the audit log page', () => {
    test('"Print / PDF" prints through the browser in browser mode, titled with the period, with no failing call, as often as asked', async () => {
      const page = await openApp();
      const printWindowCalls: string[] = [];
      const consoleErrors: string[] = [];
      page.on('request', (request) => {
        if (request.url().includes('/ipc/print_window')) printWindowCalls.push(request.url());
      });
      page.on('console', (message) => {
        if (message.type() === 'error') consoleErrors.push(message.text());
      });
      // A refused call is named with its answer, so a failure says which it was.
      page.on('response', (response) => {
        if (response.status() >= 400)
          void response.text().then(
            (answer) => consoleErrors.push(`${new URL(response.url()).pathname}: ${response.status()} ${answer}`),
            () => undefined,
          );
      });
      const search = page.locator('.top-bar input[aria-label="Search"]');
      await search.click();
      await search.fill('audit log');
      await page.keyboard.press('Enter');
      await page.getByRole('heading', { name: 'Audit log' }).waitFor();
      await page.evaluate(() => {
        const calls: string[] = [];
        (window as unknown as { printCalls: string[] }).printCalls = calls;
        window.print = () => calls.push(document.title);
      });
      const print = page.getByRole('button', { name: 'Print / PDF' });
      await expect(print.getAttribute('title')).resolves.toBe('Print / PDF (Ctrl+P)');
      await print.click();
      await page.waitForFunction(() => (window as unknown as { printCalls: string[] }).printCalls.length > 0);
      await page.keyboard.press('Control+P');
      await page.waitForFunction(() => (window as unknown as { printCalls: string[] }).printCalls.length > 1);
      await expect(page.evaluate(() => (window as unknown as { printCalls: string[] }).printCalls)).resolves.toEqual([
        'Audit log (Last 30 days)',
        'Audit log (Last 30 days)',
      ]);
      await expect(page.title()).resolves.not.toBe('Audit log (Last 30 days)');
      // The browser's print is the way in browser mode: the back end, which
      // has no window to print, is not asked first.
      expect(printWindowCalls).toEqual([]);
      expect(consoleErrors).toEqual([]);

      // On paper: the log, without the page's explanation or its heading's buttons.
      await page.emulateMedia({ media: 'print' });
      await expect(page.getByText('Every change to your books is recorded automatically').isVisible()).resolves.toBe(false);
      await expect(page.locator('.page-header button:visible').count()).resolves.toBe(0);
      await expect(page.getByRole('heading', { name: 'Audit log' }).isVisible()).resolves.toBe(true);
      await page.close();
    });
  });
});
