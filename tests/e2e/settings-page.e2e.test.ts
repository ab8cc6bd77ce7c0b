// The Settings page in Chromium, section by section, as a new user would use
// it: each form saves with its "Saved … ." toast, what it stored is read back
// from the company file (or you.json), and the page shows it again.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';
import { pngSize, solidPng } from './pngFile';

const youFile = (home: string) => join(home, '.local/share/app.wendrosil.desktop/you.json');

describe('the Settings page', () => {
  const s = ledgerSession();
  let page: Page;
  const setting = async (key: string) =>
    ((await s.select('SELECT value FROM settings WHERE key = $1', [key]))[0]?.value as string | undefined) ?? null;
  // `leaving` answers the save-before-leaving question of a changed form.
  const section = async (label: string, leaving?: "Don't save") => {
    const list = page.getByRole('navigation', { name: 'Settings sections' });
    const entry = list.locator('button.settings-section').filter({ has: page.locator('span:first-child').getByText(label, { exact: true }) });
    await entry.click();
    if (leaving) await page.getByRole('button', { name: leaving }).click();
    await list.locator('button.settings-section.active').filter({ has: page.locator('span:first-child').getByText(label, { exact: true }) }).waitFor();
  };
  // Each toast is closed once seen, so that the next save's is a new one.
  // (One shown under a dialog stays: the dialog holds the page.)
  const toast = async (text: string, dismiss = true) => {
    const shown = page.locator('.toast', { has: page.locator('.toast-message').getByText(text, { exact: true }) });
    await shown.waitFor();
    if (dismiss) await shown.getByRole('button', { name: 'Dismiss' }).click();
  };
  const form = (title: string) => page.getByRole('form', { name: title });

  beforeAll(async () => {
    page = s.page;
    await dismissWelcome(page);
    await page.locator('button[title="Switch company or open settings"]').click();
    await page.getByRole('menuitem', { name: 'Company settings…' }).click();
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
  });

  test('Company: a blank name is refused; the details save and read back', async () => {
    const card = form('Company');
    await card.getByLabel('Company name').fill('  ');
    await card.getByRole('button', { name: 'Save' }).click();
    await card.getByText('Company name is required.').waitFor();

    await card.getByLabel('Company name').fill('Acme Bakery');
    await card.getByLabel('Address').fill('12 Main St\nSpringfield, IL 62701');
    await card.getByLabel('Email').fill('hello@acme.example');
    await card.getByLabel('Phone').fill('555-0100');
    await card.getByRole('button', { name: 'Save' }).click();
    await toast('Saved company details.');
    expect(await card.getByRole('button', { name: 'Save' }).isDisabled()).toBe(true);
    expect(await s.select('SELECT name, address, email, phone FROM company WHERE id = 1')).toEqual([
      { name: 'Acme Bakery', address: '12 Main St\nSpringfield, IL 62701', email: 'hello@acme.example', phone: '555-0100' },
    ]);
    await saveScreenshot(page, 'settings-company');
  });

  test('Invoices & statements: a 1600 × 300 PNG is stored at 800 × 150, with the size, the name switch and the texts', async () => {
    await section('Invoices & statements');
    const card = form('Invoices & statements');
    await card.getByLabel('Logo file').setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: solidPng(1600, 300) });
    await card.getByText('480 × 90 px').waitFor();
    await card.getByLabel('Size on invoices').fill('120');
    await card.getByText('640 × 120 px').waitFor();
    await card.getByRole('switch', { name: 'Company name on invoices' }).click();
    await card.getByLabel('Email signature').fill('Thanks!\nAcme Bakery');
    await card.getByLabel('Invoice footer').fill('  Net 30  ');
    await card.getByRole('button', { name: 'Save' }).click();
    await toast('Saved invoice settings.');
    await saveScreenshot(page, 'settings-invoices');

    const logo = await setting('invoice_logo');
    expect(logo?.startsWith('data:image/png;base64,')).toBe(true);
    expect(pngSize(logo!)).toEqual({ width: 800, height: 150 });
    expect(await s.select("SELECT key, value FROM settings WHERE key IN ('invoice_logo_size', 'invoice_show_name', 'email_signature', 'invoice_footer', 'statement_footer') ORDER BY key")).toEqual([
      { key: 'email_signature', value: 'Thanks!\nAcme Bakery' },
      { key: 'invoice_footer', value: 'Net 30' },
      { key: 'invoice_logo_size', value: '120' },
      { key: 'invoice_show_name', value: '0' },
    ]);

    // Read back after leaving the section.
    await section('Company');
    await section('Invoices & statements');
    expect(await card.getByLabel('Size on invoices').inputValue()).toBe('120');
    expect(await card.getByRole('switch', { name: 'Company name on invoices' }).getAttribute('aria-checked')).toBe('false');
    expect(await card.getByLabel('Invoice footer').inputValue()).toBe('Net 30');
  });

  test('an SVG logo is stored as read; a file that is no image is refused; defaults remove the keys', async () => {
    const card = form('Invoices & statements');
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="50"><rect width="200" height="50" fill="teal"/></svg>';
    await card.getByLabel('Logo file').setInputFiles({ name: 'logo.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svg) });
    await card.getByText('480 × 120 px').waitFor();
    await card.getByLabel('Logo file').setInputFiles({ name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
    await card.getByText("That file isn't an image Wendrosil can read (try PNG or JPEG).").waitFor();
    await card.getByLabel('Size on invoices').fill('90');
    await card.getByRole('switch', { name: 'Company name on invoices' }).click();
    await card.getByRole('button', { name: 'Save' }).click();
    await toast('Saved invoice settings.');
    expect(await setting('invoice_logo')).toBe(`data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`);
    expect([await setting('invoice_logo_size'), await setting('invoice_show_name')]).toEqual([null, null]);

    await card.getByRole('button', { name: 'Remove' }).click();
    await card.getByRole('button', { name: 'Save' }).click();
    await toast('Saved invoice settings.');
    expect(await setting('invoice_logo')).toBeNull();
  });

  test('Estimates: "0" days is refused; "Quote" renames the sidebar entry', async () => {
    await section('Estimates');
    const card = form('Estimates');
    await card.getByLabel('Call them').selectOption({ label: 'Quotes (Q-1001)' });
    await card.getByLabel('Quote footer').fill('Prices good for 45 days.');
    await card.getByLabel('Expire after (days)').fill('0');
    await card.getByRole('button', { name: 'Save' }).click();
    await card.getByText('Enter the number of days, like 30.').waitFor();
    expect(await setting('estimate_name')).toBeNull();

    await card.getByLabel('Expire after (days)').fill('45');
    await card.getByRole('button', { name: 'Save' }).click();
    await toast('Saved quote settings.');
    expect([await setting('estimate_name'), await setting('estimate_expiry_days'), await setting('estimate_footer')]).toEqual([
      'Quote',
      '45',
      'Prices good for 45 days.',
    ]);
    const sidebar = page.getByRole('navigation', { name: 'Main' });
    const sales = sidebar.locator('button.nav-section-toggle', { hasText: 'Sales' });
    if ((await sales.getAttribute('aria-expanded')) !== 'true') await sales.click();
    await sidebar.locator('button.nav-item', { hasText: /^Quotes$/ }).waitFor();
    expect(await sidebar.locator('button.nav-item', { hasText: /^Estimates$/ }).count()).toBe(0);
    await saveScreenshot(page, 'settings-estimates');
  });

  test('Books: fiscal year, closing date and cost reminder; inventory on adds its accounts', async () => {
    await section('Books');
    const card = form('Books');
    await card.getByLabel('Fiscal year starts in').selectOption({ label: 'April' });
    await card.getByLabel('Close the books through').fill('12/31/2024');
    await card.getByLabel('Close the books through').press('Tab');
    await card.getByLabel('Remind me to check product costs').selectOption({ label: 'Every year' });
    await card.getByRole('button', { name: 'Save' }).click();
    await toast('Saved book settings.');
    expect([await setting('fiscal_year_start'), await setting('closing_date'), await setting('cost_check_months')]).toEqual([
      '4',
      '2024-12-31',
      '12',
    ]);
    await saveScreenshot(page, 'settings-books');

    await card.getByRole('button', { name: 'Remove closing date' }).click();
    await card.getByLabel('Fiscal year starts in').selectOption({ label: 'January (calendar year)' });
    await card.getByRole('button', { name: 'Save' }).click();
    await toast('Saved book settings.');
    expect([await setting('fiscal_year_start'), await setting('closing_date')]).toEqual([null, null]);

    const hadCostOfSales = (await s.select("SELECT 1 FROM accounts WHERE type = 'expense' AND cost_of_sales = 1 AND detail IS NULL")).length > 0;
    await page.getByRole('switch', { name: 'Track inventory' }).click();
    await toast(
      hadCostOfSales
        ? 'Saved inventory tracking on (added an Inventory Asset account).'
        : 'Saved inventory tracking on (added an Inventory Asset account and a Cost of Goods Sold account).',
      false,
    );
    expect(await s.select("SELECT name FROM accounts WHERE name = 'Inventory Asset'")).toEqual([{ name: 'Inventory Asset' }]);
    const starting = page.locator('dialog[open]', { hasText: 'Starting quantities' });
    await starting.waitFor();
    await starting.getByRole('button', { name: 'Later' }).click();
    expect(await setting('inventory')).toBe('1');
    // With inventory tracked the cost reminder is not asked.
    await card.getByLabel('Remind me to check product costs').waitFor({ state: 'detached' });
    await page.getByRole('switch', { name: 'Track inventory' }).click();
    await toast('Saved inventory tracking off.');
    expect(await setting('inventory')).toBeNull();
  });

  test('Online payments asks a user who is not signed in to sign in first', async () => {
    await section('Online payments');
    await page.getByText('Sign in to your Wendrosil account (Your settings) to connect Stripe.').waitFor();
    await saveScreenshot(page, 'settings-payments');
  });

  test('You: name, theme, account numbers and basis; the update row answers the check', async () => {
    await section('You');
    const card = form('You');
    await card.getByLabel('Your name').fill('  Robin Lee ');
    await card.getByLabel('Dark').check();
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
    await card.getByRole('switch', { name: 'Account numbers' }).click();
    await card.getByLabel('Cash basis').check();
    await card.getByRole('button', { name: 'Save' }).click();
    await toast('Saved your settings.');
    expect(JSON.parse(readFileSync(youFile(s.app.home), 'utf8'))).toEqual({ name: 'Robin Lee', show_account_codes: true, theme: 'dark' });
    expect(await setting('report_basis')).toBe('cash');

    // A theme tried but not saved goes when the section is left.
    await card.getByLabel('Light').check();
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('light');
    await section('Company file', "Don't save");
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');

    await section('You');
    expect(await form('You').getByLabel('Your name').inputValue()).toBe('Robin Lee');
    await page.getByText('Not signed in. Needed for bank downloads.').waitFor();
    const version = (await s.ok('plugin:app|version')) as string;
    await page.getByText(`Wendrosil ${version}`, { exact: true }).waitFor();
    const answer = await s.app.call('check_for_update');
    await page.getByRole('button', { name: 'Check for updates' }).click();
    await page.getByText(answer.body as string, { exact: true }).waitFor();
    await saveScreenshot(page, 'settings-you');
  });

  test('Company file leads to the company file page', async () => {
    for (const [label, shot] of [['Tracking', 'settings-tracking'], ['People', 'settings-people']]) {
      await section(label);
      await saveScreenshot(page, shot);
    }
    await section('Company file');
    await saveScreenshot(page, 'settings-file');
    await page.getByRole('button', { name: 'Company file & backups…' }).click();
    await page.locator('.page-title', { hasText: /company file/i }).first().waitFor();
    await page.locator('button[title="Switch company or open settings"]').click();
    await page.getByRole('menuitem', { name: 'Company settings…' }).click();
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
  });

  test('the printed invoice (and so its PDF) shows the logo only as an image of its data URL, and ignores any other value', async () => {
    const customer = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write({ sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Logo Customer', 1)", params: [customer] });
    await s.save({
      kind: 'invoice', date: '2025-05-14', dueDate: '2025-06-13', reference: '7001', payeeId: customer,
      splits: [{ accountId: STARTER.receivable, amount: 1000 }, { accountId: STARTER.sales, amount: -1000, memo: 'Bread', quantity: 1, unitPrice: 1000 }],
    });
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="50"><rect width="200" height="50" fill="teal"/></svg>';
    const svgUrl = `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`;
    const printed = async (logo: string) => {
      await s.write(
        { sql: "INSERT INTO settings (key, value) VALUES ('invoice_logo', $1) ON CONFLICT (key) DO UPDATE SET value = excluded.value", params: [logo] },
        { sql: "INSERT INTO settings (key, value) VALUES ('invoice_show_name', '0') ON CONFLICT (key) DO UPDATE SET value = excluded.value" },
      );
      await page.reload();
      await page.waitForSelector('html[data-booted="1"]');
      await s.go('Invoices', 'Sales');
      await page.getByRole('button', { name: '7001', exact: true }).click();
      await page.getByRole('button', { name: 'Print / PDF' }).click();
      const block = page.locator('article.printed-document .company-block');
      await block.waitFor();
      return block;
    };

    const withSvg = await printed(svgUrl);
    await page.emulateMedia({ media: 'print' });
    expect(await withSvg.locator('img').getAttribute('src')).toBe(svgUrl);
    expect(await withSvg.locator('img').isVisible()).toBe(true);
    expect(await withSvg.locator('svg, script').count()).toBe(0);
    await page.emulateMedia({ media: 'screen' });

    const withAddress = await printed('https://tracker.example/logo.png');
    expect(await withAddress.locator('img').count()).toBe(0);
    await withAddress.getByText('Acme Bakery').waitFor();
    await s.write({ sql: "DELETE FROM settings WHERE key IN ('invoice_logo', 'invoice_show_name')" });
  });
});
