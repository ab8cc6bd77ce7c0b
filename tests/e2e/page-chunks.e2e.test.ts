import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';

// Each area's pages come in a script chunk of their own, loaded the first time
// one of them opens. Every way in (the sidebar, the go-to search, the New menu)
// must end on the page's heading, never on a blank page or on "Loading…".
describe('every page opens from a fresh start', () => {
  const s = ledgerSession();
  const problems: string[] = [];

  const heading = (page: Page, name: string) => page.locator('main').getByRole('heading', { name, exact: true });

  async function expectPage(name: string) {
    await heading(s.page, name).waitFor();
    // The area's own "Loading…" line gives way to the page.
    await expect.poll(() => s.page.locator('main [role="status"]:visible', { hasText: 'Loading…' }).count()).toBe(0);
  }

  // A new tab: nothing of any area loaded yet.
  async function freshTab() {
    await s.page.reload();
    await s.page.waitForSelector('html[data-booted="1"]');
  }

  test('from the sidebar', async () => {
    s.page.on('console', (message) => {
      if (message.type() === 'error' && !/status of 400/.test(message.text())) problems.push(message.text());
    });
    // A reload cuts the event stream short; a script or style sheet must never fail.
    s.page.on('requestfailed', (request) => {
      if (request.url().includes('/assets/')) problems.push(`${request.url()}: ${request.failure()?.errorText}`);
    });
    await dismissWelcome(s.page);
    await expectPage('Home');

    const sidebar: [section: string | null, item: string, heading: string][] = [
      ['Books', 'Chart of Accounts', 'Chart of Accounts'],
      ['Books', 'Banking', 'Banking'],
      ['Books', 'Journal', 'Journal'],
      ['Books', 'Recurring', 'Recurring transactions'],
      ['Books', 'Payees', 'Payees'],
      ['Sales', 'Customers', 'Customers'],
      ['Sales', 'Estimates', 'Estimates'],
      ['Sales', 'Invoices', 'Invoices'],
      ['Sales', 'Products & services', 'Products & services'],
      ['Sales', 'Projects', 'Projects'],
      ['Sales', 'Time', 'Time'],
      ['Sales', 'Sales tax', 'Sales tax'],
      ['Purchases', 'Vendors', 'Vendors'],
      ['Purchases', 'Purchase orders', 'Purchase orders'],
      ['Purchases', 'Bills', 'Bills'],
      ['Purchases', 'Expenses', 'Expenses'],
      ['Payroll', 'Employees', 'Employees'],
      ['Payroll', 'Paychecks', 'Paychecks'],
      ['Payroll', 'Payroll taxes', 'Payroll taxes'],
      ['Reports', 'Profit & Loss', 'Profit & Loss'],
      ['Reports', 'Balance Sheet', 'Balance Sheet'],
      ['Reports', 'Sales', 'Sales by product or service'],
      ['Reports', 'A/R Aging', 'A/R Aging'],
      ['Reports', 'All reports…', 'Reports'],
      [null, 'Home', 'Home'],
    ];
    for (const [section, item, title] of sidebar) {
      await s.go(item.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), section ?? undefined);
      await expectPage(title);
    }
    await saveScreenshot(s.page, 'page-chunks-sidebar');
  });

  test('from the go-to search', async () => {
    await freshTab();
    const search = s.page.getByRole('combobox', { name: 'Search' }).or(s.page.getByLabel('Search', { exact: true }));
    const commands: [typed: string, heading: string][] = [
      ['p&l', 'Profit & Loss'],
      ['trial balance', 'Trial Balance'],
      ['1099', '1099 vendors'],
      ['payroll summary', 'Payroll summary'],
    ];
    for (const [typed, title] of commands) {
      await search.fill(typed);
      await s.page.getByRole('listbox').getByRole('option').first().waitFor();
      await search.press('Enter');
      await expectPage(title);
    }
  });

  test('from the New menu', async () => {
    await freshTab();
    const entries: [item: RegExp, heading: string][] = [
      [/^Invoice/, 'New invoice'],
      [/^Bill\b/, 'New bill'],
      [/^Purchase order/, 'New purchase order'],
      [/^Expense\b/, 'New expense'],
    ];
    for (const [item, title] of entries) {
      await s.page.getByRole('button', { name: 'New', exact: true }).click();
      await s.page.getByRole('menuitem', { name: item }).click();
      await expectPage(title);
    }
    expect(problems).toEqual([]);
  });
});
