import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { bundleModule } from './bundle';
import { bridgeCalls, launchBrowser, repoRoot, offerProtectionAsMade, saveScreenshot, startApp, termsAgreedHere, withBusyMachineLimits, type RunningApp } from './harness';
import { dismissWelcome, STARTER } from './ledgerSession';
import { xlsxWorkbook, type XlsxCell } from './xlsxFile';

const HEADER = ['Invoice #', 'Customer', 'Date', 'Terms', 'Item', 'Description', 'Quantity', 'Rate', 'Amount', 'Taxable', 'Tax Rate', 'Tax', 'Total', 'Class', 'Project'];

// An invoices export as another application writes it: a title row, then a
// row per line of each invoice.
const INVOICES: XlsxCell[][] = [
  ['Invoices since January 1, 2025'],
  HEADER,
  ['1001', 'Bright Bakery', '2025-03-01', 'Net 30', 'Cake', 'Layer cake', 2, 40, 80, 'Yes', '7.25%', 5.8, 85.8, 'Retail', ''],
  ['1001', 'Bright Bakery', '2025-03-01', 'Net 30', '', 'Candles', '', '', 0, 'No', '7.25%', 5.8, 85.8, '', ''],
  ['1002', 'Corner Cafe', '2025-03-02', 'Due on receipt', 'Catering', '', 1, 100, 100, 'No', '', 0, 100, '', 'Spring Party'],
  // Already in the books for 50.00: held back for review.
  ['1003', 'Corner Cafe', '2025-03-03', '', 'Catering', '', 1, 60, 60, 'No', '', 0, 60, '', ''],
  ['1004', 'Bright Bakery', '2024-12-15', '', 'Cake', '', 1, 20, 20, 'No', '', 0, 20, '', ''],
  ['1005', 'New Diner', '2025-03-05', '', 'Cake', '', 1, 20, 20, 'No', '', 0, 25, '', ''],
];

// The Invoices and bills dialog of the moving-in wizard, opened as the
// wizard opens it, against the real back end: a workbook of invoices with
// one document held back for review and one that doesn't add up, the same
// file again bringing in nothing, and a run refused by the back end that
// leaves nothing behind.
describe('invoices and bills import', () => {
  let app: RunningApp;
  let browser: Browser;
  let page: Page;
  let db = '';
  const { ok } = bridgeCalls(() => app);
  const select = async (query: string, values: unknown[] = []) => (await ok('plugin:sql|select', { db, query, values })) as Record<string, unknown>[];
  const write = (sql: string, params: unknown[] = []) => ok('save_together', { writes: [{ sql, params }] });
  const dialog = () => page.locator('dialog.documents-import');
  const open = () => page.evaluate(() => (window as unknown as { documentsImport: { openDocumentsImport: () => Promise<string | null> } }).documentsImport.openDocumentsImport());
  const chooseFile = (rows: XlsxCell[][]) =>
    dialog()
      .locator('input[type="file"]')
      .setInputFiles({ name: 'invoices.xlsx', mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', buffer: xlsxWorkbook('Invoices', rows) });
  const counts = async () =>
    (await select(`SELECT (SELECT COUNT(*) FROM payees) AS payees, (SELECT COUNT(*) FROM tax_rates) AS rates,
        (SELECT COUNT(*) FROM tracking_categories) AS categories, (SELECT COUNT(*) FROM tracking_options) AS options,
        (SELECT COUNT(*) FROM projects) AS projects, (SELECT COUNT(*) FROM transactions) AS transactions,
        (SELECT COUNT(*) FROM payees WHERE is_customer = 1) AS customers`))[0];
  const ids: Record<string, number> = {};

  beforeAll(async () => {
    const [code, started] = await Promise.all([bundleModule('src/testing/openDocumentsImport.ts', 'documentsImport'), startApp()]);
    app = started;
    db = ((await app.call('current_company')).body as { url: string }).url;
    browser = await launchBrowser(app.home);
    const context = await browser.newContext({ bypassCSP: true, viewport: { width: 1400, height: 900 } });
    await offerProtectionAsMade(context);
    await termsAgreedHere(app);
    page = withBusyMachineLimits(await context.newPage());
    await page.goto(app.url);
    await page.waitForSelector('html[data-booted="1"]');
    await dismissWelcome(page);
    await page.addScriptTag({ content: code });
    // The dialog's styles: the app's bundle holds them once a page opens the
    // dialog; until the wizard does, they come from the source.
    await page.addStyleTag({ content: readFileSync(join(repoRoot, 'src/imports/documentsImport.css'), 'utf8') });

    await write("INSERT INTO settings (key, value) VALUES ('books_start', '2025-01-01') ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    ids.catering = (await ok('new_row_id', { table: 'accounts' })) as number;
    await write("INSERT INTO accounts (id, name, type) VALUES ($1, 'Catering', 'income')", [ids.catering]);
    // The new company's own liability account for the tax it collects.
    ids.salesTax = (await select("SELECT id FROM accounts WHERE name = 'Sales Tax Payable'"))[0].id as number;
    ids.cafe = (await ok('new_row_id', { table: 'payees' })) as number;
    await write("INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Corner Cafe', 1)", [ids.cafe]);
    await ok('save_transaction', {
      id: null,
      txn: { kind: 'invoice', date: '2025-03-03', reference: '1003', payeeId: ids.cafe, splits: [{ accountId: STARTER.receivable, amount: 5000 }, { accountId: STARTER.sales, amount: -5000 }] },
    });
  }, 120_000);
  afterAll(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('a workbook of invoices: two come in, one is held back for review and one doesn\'t add up', async () => {
    const closed = open();
    await dialog().getByText("One file at a time, with a row for each line of each invoice or bill, from 01/01/2025 on. Importing the same file again won't add anything twice.").waitFor();
    await saveScreenshot(page, 'documents-import-empty');
    await chooseFile(INVOICES);
    await dialog().getByText('2 invoices to bring in · 185.80 · 1 before your start date', { exact: true }).waitFor();
    await dialog().getByRole('heading', { name: 'Which income account does each of these go to?' }).waitFor();
    await dialog().getByText('Sales tax of 7.25% is new here. Which account holds the tax you collect?').waitFor();
    await dialog().getByRole('heading', { name: 'May already be here (not added): 1' }).waitFor();
    await dialog().getByText('This invoice number is already here for 50.00, not 60.00.').waitFor();
    await dialog().getByRole('heading', { name: "Doesn't add up (not added): 1" }).waitFor();
    await dialog().getByText('Its lines add up to 20.00, but its total is 25.00.').waitFor();
    // Catering matched its account by name; Cake waits for a choice.
    const bringIn = dialog().getByRole('button', { name: 'Bring in 2' });
    expect(await bringIn.isDisabled()).toBe(true);
    await expect.poll(() => dialog().getByLabel('Account for Catering').inputValue()).toBe('Catering');
    await expect.poll(() => dialog().getByLabel('Sales tax account').inputValue()).toBe('Sales Tax Payable');
    await dialog().getByLabel('Account for Cake').fill('Sales');
    await page.getByRole('option', { name: /^Sales$/ }).first().click();
    await saveScreenshot(page, 'documents-import-preview');
    await bringIn.click();
    const message = 'Brought in 2 invoices; 2 left out for you to look at.';
    await dialog().getByText(message, { exact: true }).waitFor();
    // What was left out stays in view beside the result.
    await dialog().getByText('This invoice number is already here for 50.00, not 60.00.').waitFor();
    await saveScreenshot(page, 'documents-import-result');
    await dialog().getByRole('button', { name: 'Done' }).click();
    expect(await closed).toBe(message);

    const invoices = await select(
      `SELECT t.id, t.reference, t.date, t.due_date, p.name AS payee, p.is_customer FROM transactions t JOIN payees p ON p.id = t.payee_id
        WHERE t.kind = 'invoice' AND t.reference IN ('1001', '1002') ORDER BY t.reference`,
    );
    expect(invoices.map(({ id: _, ...rest }) => rest)).toEqual([
      { reference: '1001', date: '2025-03-01', due_date: '2025-03-31', payee: 'Bright Bakery', is_customer: 1 },
      { reference: '1002', date: '2025-03-02', due_date: '2025-03-02', payee: 'Corner Cafe', is_customer: 1 },
    ]);
    expect(
      await select(
        `SELECT s.account_id, s.amount, s.memo, r.name AS rate, o.name AS option, c.name AS category
           FROM splits s LEFT JOIN tax_rates r ON r.id = s.tax_rate_id LEFT JOIN tracking_options o ON o.id = s.track1_id
           LEFT JOIN tracking_categories c ON c.id = o.category_id WHERE s.transaction_id = $1 ORDER BY s.amount DESC`,
        [invoices[0].id],
      ),
    ).toEqual([
      { account_id: STARTER.receivable, amount: 8580, memo: null, rate: null, option: null, category: null },
      { account_id: ids.salesTax, amount: -580, memo: 'Sales tax', rate: 'Sales tax 7.25%', option: null, category: null },
      { account_id: STARTER.sales, amount: -8000, memo: 'Layer cake\nCandles', rate: null, option: 'Retail', category: 'Class' },
    ]);
    expect(await select('SELECT pr.name, p.name AS customer FROM splits s JOIN projects pr ON pr.id = s.project_id JOIN payees p ON p.id = pr.customer_id WHERE s.transaction_id = $1', [invoices[1].id])).toEqual([
      { name: 'Spring Party', customer: 'Corner Cafe' },
    ]);
  });

  test('the same file again brings in nothing', async () => {
    // Closed by Cancel below, or left open when the file ends.
    void open().catch(() => null);
    await chooseFile(INVOICES);
    await dialog().getByText('0 invoices to bring in · 0.00 · 2 already here · 1 before your start date', { exact: true }).waitFor();
    expect(await dialog().getByRole('button', { name: 'Bring in 0' }).isDisabled()).toBe(true);
    await dialog().getByRole('button', { name: 'Cancel' }).click();
    await dialog().waitFor({ state: 'detached' });
  });

  test('a run the books refuse changes nothing: no payee, rate, tracking option or project stays', async () => {
    const before = await counts();
    await write("INSERT INTO settings (key, value) VALUES ('closing_date', '2025-12-31') ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    // Closed by Cancel below, or left open when the file ends.
    void open().catch(() => null);
    await chooseFile([
      HEADER,
      ['2001', 'Late Lunch Co', '2025-04-01', '', 'Catering', '', 1, 100, 100, 'Yes', '5%', 5, 105, 'Wholesale', 'Opening'],
      ['2002', 'Corner Cafe', '2025-04-02', '', 'Catering', '', 1, 10, 10, 'No', '', 0, 10, '', 'Late Lunch Co:Tasting'],
    ]);
    await dialog().getByRole('button', { name: 'Bring in 2' }).click();
    await dialog().getByText(/^Nothing was changed: The books are closed through 12\/31\/2025/).waitFor();
    await saveScreenshot(page, 'documents-import-refused');
    expect(await counts()).toEqual(before);
    expect(await select("SELECT name FROM payees WHERE name = 'Late Lunch Co'")).toEqual([]);
    await dialog().getByRole('button', { name: 'Cancel' }).click();
    await write("DELETE FROM settings WHERE key = 'closing_date'");
  });
});
