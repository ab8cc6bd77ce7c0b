// The application frame in Chromium against the real back end: the first
// start, the sidebar, the go-to search, the keyboard and the narrow rail.
import { beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { browserSession, saveScreenshot, type RunningApp } from './harness';

const PLACEHOLDER = "This page isn't available yet.";

// Every sidebar entry, by section, as the user sees it.
const SIDEBAR: [string | null, string[]][] = [
  [null, ['Home']],
  ['Books', ['Chart of Accounts', 'Banking', 'Journal', 'Recurring', 'Payees']],
  ['Sales', ['Customers', 'Estimates', 'Invoices', 'Products & services', 'Projects', 'Time', 'Sales tax']],
  ['Purchases', ['Vendors', 'Purchase orders', 'Bills', 'Expenses']],
  ['Payroll', ['Employees', 'Paychecks', 'Payroll taxes']],
  ['Reports', ['Profit & Loss', 'Balance Sheet', 'Sales', 'A/R Aging', 'All reports…']],
];

// The entries whose pages are built, with their pages' headings.
const BUILT: Record<string, string> = {
  Home: 'Home',
  'Chart of Accounts': 'Chart of Accounts',
  Banking: 'Banking',
  Journal: 'Journal',
  Recurring: 'Recurring transactions',
  Payees: 'Payees',
  Customers: 'Customers',
  Estimates: 'Estimates',
  Invoices: 'Invoices',
  Bills: 'Bills',
  Vendors: 'Vendors',
  'Profit & Loss': 'Profit & Loss',
  'Balance Sheet': 'Balance Sheet',
  Sales: 'Sales by product or service',
  'A/R Aging': 'A/R Aging',
  'All reports…': 'Reports',
  'Products & services': 'Products & services',
  Projects: 'Projects',
  Time: 'Time',
  'Sales tax': 'Sales tax',
  'Purchase orders': 'Purchase orders',
  Expenses: 'Expenses',
  Employees: 'Employees',
  Paychecks: 'Paychecks',
  'Payroll taxes': 'Payroll taxes',
};

const sidebar = (page: Page) => page.getByRole('navigation', { name: 'Main' });

async function sectionOpen(page: Page, name: string): Promise<void> {
  const toggle = sidebar(page).getByRole('button', { name, exact: true });
  if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
}

function navItem(page: Page, label: string) {
  const exact = new RegExp(`^${label.replace(/[.*+?^${}()|[\]\\&]/g, '\\$&')}$`);
  return sidebar(page).locator('button.nav-item').filter({ hasText: exact });
}

async function currentItem(page: Page): Promise<string | null> {
  return sidebar(page).locator('[aria-current="page"]').first().textContent();
}

describe('the application frame', () => {
  const session = browserSession();
  let app: RunningApp;
  let page: Page;
  beforeAll(() => ({ app, page } = session));

  test('the first start welcomes the user, who can go on without an account', async () => {
    const welcome = page.locator('dialog.welcome-dialog');
    await welcome.getByRole('heading', { name: 'Welcome to Wendrosil' }).waitFor();
    const goOn = welcome.getByRole('button', { name: 'Continue without an account' });
    expect(await goOn.isDisabled()).toBe(true);
    await welcome.getByLabel('Your name').fill('Pat Smith');
    await welcome.getByRole('checkbox').check();
    await goOn.click();
    await welcome.getByRole('button', { name: 'Just look around' }).click();
    await welcome.waitFor({ state: 'hidden' });
    // The welcome is over for good, and the choice is remembered.
    expect((await app.call('is_first_launch')).body).toBe(false);
    expect(await page.evaluate(() => localStorage.getItem('wendrosil.withoutAccount'))).toBe('1');
  });

  test('boots to home, then passes the account gate through the stored choice', async () => {
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await page.getByRole('heading', { name: 'Home', level: 1 }).waitFor();
    expect(await currentItem(page)).toBe('Home');
    expect(await page.locator('dialog.welcome-dialog').count()).toBe(0);
    await expect(page.locator('.top-bar .company-switcher').textContent()).resolves.toMatch(/^My Company/);
    await saveScreenshot(page, 'home');
  });

  test('every sidebar entry opens its page, or the one-line placeholder', async () => {
    for (const [section, items] of SIDEBAR) {
      for (const label of items) {
        if (section) await sectionOpen(page, section);
        await navItem(page, label).click();
        expect(await currentItem(page)).toBe(label === 'All reports…' ? 'All reports…' : label);
        if (label in BUILT) {
          await page.getByRole('heading', { level: 1, name: BUILT[label], exact: true }).waitFor();
          expect(await page.locator('.page-placeholder').count()).toBe(0);
        } else {
          await expect(page.locator('.page-placeholder .placeholder-line').textContent()).resolves.toBe(PLACEHOLDER);
        }
      }
    }
    await sidebar(page).getByRole('button', { name: 'Help & guides' }).click();
    await page.getByRole('heading', { name: 'Help & guides', level: 1 }).waitFor();
  });

  test('Ctrl+K opens the go-to search, which goes to a page by an alias', async () => {
    await page.keyboard.press('Control+k');
    const search = page.locator('.top-bar').getByRole('searchbox', { name: 'Search' });
    expect(await search.evaluate((input) => input === document.activeElement)).toBe(true);
    await page.getByText('No transactions yet.').waitFor();
    await search.fill('p&l');
    const first = page.getByRole('option').first();
    await expect(first.textContent()).resolves.toContain('Profit & Loss');
    await search.press('Enter');
    await page.getByRole('heading', { name: 'Profit & Loss', level: 1 }).waitFor();
    expect(await currentItem(page)).toBe('Profit & Loss');
    await page.getByRole('button', { name: '← Back to Reports' }).waitFor();
    // The search empties after running a hit.
    await expect(search.inputValue()).resolves.toBe('');

    await search.click();
    await search.fill('audit');
    await page.getByRole('option', { name: /Audit log/ }).click();
    await page.getByRole('heading', { name: 'Audit log', level: 1 }).waitFor();

    await search.click();
    await search.fill('backups');
    await page.getByRole('option', { name: /Company file/ }).first().click();
    await page.getByRole('heading', { name: 'Company file & backups', level: 1 }).waitFor();
  });

  test('finds a payee typed into the go-to search and offers a new invoice for a customer', async () => {
    const db = (await app.call('current_company')).body as { url: string };
    const insert = await app.call('plugin:sql|execute', {
      db: db.url,
      query: 'INSERT INTO payees (name, is_customer) VALUES ($1, 1), ($2, 0)',
      values: ['Acme Widgets', 'Acorn Supply'],
    });
    expect(insert.status).toBe(200);
    const search = page.locator('.top-bar').getByRole('searchbox', { name: 'Search' });
    await search.click();
    await search.fill('invoice ac');
    await page.getByRole('option', { name: /Invoice: Acme Widgets/ }).waitFor();
    const labels = await page.getByRole('option').allTextContents();
    expect(labels.some((text) => text.includes('Acorn Supply'))).toBe(false);
    expect(labels.some((text) => text.includes('Invoice (choose later)'))).toBe(true);
    await page.keyboard.press('Escape');
  });

  test('keyboard shortcuts and the New menu start new transactions', async () => {
    await page.locator('.main').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Control+j');
    await page.getByRole('heading', { name: 'Journal', level: 1 }).waitFor();
    await page.keyboard.press('Control+n');
    const menu = page.getByRole('menu', { name: 'New' });
    await menu.waitFor();
    await menu.getByRole('menuitem', { name: /^Bill/ }).click();
    await menu.waitFor({ state: 'hidden' });
    expect(await currentItem(page)).toBe('Bills');
    await page.keyboard.press('Control+Shift+S');
    await page.getByRole('heading', { name: 'Back up My Company?' }).waitFor();
    await page.getByRole('button', { name: 'Cancel' }).click();
  });

  test('a window under 1,100 px shows the icon rail; the toggle opens it for a while', async () => {
    await page.setViewportSize({ width: 1000, height: 800 });
    const nav = sidebar(page);
    await page.waitForSelector('nav.sidebar.collapsed');
    await nav.getByRole('button', { name: 'Reports', exact: true }).hover();
    await page.getByRole('menu', { name: 'Reports' }).getByRole('menuitem', { name: 'Balance Sheet' }).click();
    await page.getByRole('heading', { name: 'Balance Sheet', level: 1 }).waitFor();
    await saveScreenshot(page, 'home-rail');
    await nav.getByRole('button', { name: 'Expand the sidebar' }).click();
    await page.waitForSelector('nav.sidebar:not(.collapsed)');
    expect(await page.evaluate(() => localStorage.getItem('wendrosil.sidebarCollapsed'))).toBeNull();
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.waitForSelector('nav.sidebar:not(.collapsed)');
  });
});
