import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';
import { xlsxWorkbook } from './xlsxFile';

// "Moving from another app" tried as a new user would: a start date in the
// past, a trial balance as a workbook, open invoices and bills twice, and a
// journal catch-up; every step then shows its tick.
describe('moving in', () => {
  const s = ledgerSession();

  const TRIAL = [
    ['Acme Co'],
    ['Trial Balance'],
    ['As of December 31, 2025'],
    ['', 'Debit', 'Credit'],
    ['Business Checking (4821)', 5000, null],
    ['Accounts Receivable (A/R)', 1250, null],
    ['Delivery Van', 12000, null],
    ['Accounts Payable (A/P)', null, 400],
    ['Sales Tax Payable', null, 0],
    ['Van Loan', null, 9000],
    ['Opening Balance Equity', null, 8850],
    ['TOTAL', 18250, 18250],
  ];
  const AR = [
    'A/R Aging Detail',
    'As of December 31, 2025',
    'Date,Transaction Type,Num,Customer,Due Date,Open Balance',
    '12/02/2025,Invoice,1001,Ann Lee,01/01/2026,"1,000.00"',
    '12/10/2025,Invoice,1002,Bo Park,01/09/2026,250.00',
    ',,,Total,,"1,250.00"',
  ].join('\n');
  const AP = [
    'A/P Aging Detail',
    'As of December 31, 2025',
    'Date,Transaction Type,Num,Vendor,Due Date,Open Balance',
    '12/15/2025,Bill,B-77,Paper Depot,01/14/2026,400.00',
  ].join('\n');
  const JOURNAL = [
    'Journal',
    'Date,Transaction Type,Num,Name,Memo/Description,Account,Debit,Credit',
    '01/05/2026,Invoice,1003,Ann Lee,,Accounts Receivable (A/R),300.00,',
    '01/05/2026,Invoice,1003,Ann Lee,Design work,Sales,,300.00',
    '01/09/2026,Journal Entry,JE-4,,Van depreciation,Office Supplies,50.00,',
    '01/09/2026,Journal Entry,JE-4,,,Opening Balance Equity,,50.00',
    '01/10/2026,Expense,,Paper Depot,,Business Checking (4821),,20.00',
    '01/10/2026,Expense,,Paper Depot,,Office Supplies,20.00,',
  ].join('\n');

  const step = (page: Page, title: string) => page.getByRole('listitem', { name: title });
  const mark = (page: Page, title: string) => step(page, title).locator('.step-mark');
  const chooseFile = async (page: Page, name: string, buffer: Buffer) => {
    await page.locator('dialog[open] input[type="file"]').setInputFiles({ name, mimeType: 'application/octet-stream', buffer });
  };
  const toast = (page: Page, text: string) => page.getByText(text, { exact: true }).waitFor();

  test('opens from the go-to search, starts on QuickBooks Online with every step open', async () => {
    const { page } = s;
    await dismissWelcome(page);
    const search = page.locator('.top-bar').getByRole('searchbox', { name: 'Search' });
    await search.fill('migrate');
    await page.getByRole('option').first().waitFor();
    await search.press('Enter');
    await page.getByRole('heading', { name: 'Moving from another app', level: 1 }).waitFor();
    expect(await page.getByLabel('Coming from').inputValue()).toBe('qbo');
    expect(await mark(page, 'Pick your start date').textContent()).toBe('1');
    await saveScreenshot(page, 'move-in-fresh');
  });

  test('a start date in the past offers the journal catch-up and counts the days', async () => {
    const { page } = s;
    const field = step(page, 'Pick your start date').getByLabel('Start date');
    await field.fill('01/01/2026');
    await field.press('Tab');
    await expect.poll(() => mark(page, 'Pick your start date').textContent()).toBe('✓');
    await page.getByText(/^Your books start \d+ days ago\./).waitFor();
    await step(page, 'Pick your start date').getByRole('button', { name: 'Catch up from the Journal…' }).waitFor();
    await expect.poll(() => step(page, 'Opening balances').locator('.step-detail').textContent()).toContain('A Trial Balance as of 12/31/2025 sets');
  });

  test('a trial balance workbook sets the opening balances', async () => {
    const { page } = s;
    await step(page, 'Opening balances').getByRole('button', { name: 'Import Trial Balance…' }).click();
    await chooseFile(page, 'Trial Balance.xlsx', xlsxWorkbook('Trial Balance', TRIAL));
    const dialog = page.locator('dialog[open]');
    await dialog.getByText('3 matched to your accounts · 3 to add · 1 with no balance left out').waitFor();
    expect(await dialog.getByLabel('Kind for Business Checking (4821)').inputValue()).toBe('checking');
    expect(await dialog.getByLabel('Kind for Van Loan').inputValue()).toBe('loan');
    await saveScreenshot(page, 'move-in-trial-preview');
    await dialog.getByRole('button', { name: 'Set opening balances' }).click();
    await toast(page, 'Set opening balances for 5 accounts as of 12/31/2025, adding 3. Import bank transactions from 01/01/2026 on.');
    await expect.poll(() => mark(page, 'Opening balances').textContent()).toBe('✓');
    const balances = await s.select(
      "SELECT a.name, a.account_last4, SUM(s.amount) AS balance FROM splits s JOIN accounts a ON a.id = s.account_id WHERE a.name IN ('Business Checking', 'Van Loan') GROUP BY a.id ORDER BY a.name",
    );
    expect(balances).toEqual([
      { name: 'Business Checking', account_last4: '4821', balance: 500000 },
      { name: 'Van Loan', account_last4: null, balance: -900000 },
    ]);
  });

  test('open invoices come in once; the second time they are all already here', async () => {
    const { page } = s;
    const part = () => step(page, "Customers, vendors, and what's still open").getByRole('button', { name: /Open invoices \(A\/R\)/ });
    await part().click();
    const dialog = page.locator('dialog[open]');
    await dialog.getByText('Each invoice customers still owe on 12/31/2025 comes in as itself, so their payments after your start date pay it off.').waitFor();
    await chooseFile(page, 'AR Aging.csv', Buffer.from(AR));
    await dialog.getByText('2 open invoices · 2 customers · 1,250.00').waitFor();
    await dialog.getByText('Matches your Accounts Receivable opening balance exactly.').waitFor();
    await saveScreenshot(page, 'move-in-aging-preview');
    await dialog.getByRole('button', { name: 'Add 2 invoices' }).click();
    await toast(page, 'Added 2 invoices for 2 customers; Accounts Receivable still totals the same.');
    await expect.poll(() => part().textContent()).toBe('✓ Open invoices (A/R)');
    await part().click();
    await chooseFile(page, 'AR Aging.csv', Buffer.from(AR));
    await page.locator('dialog[open]').getByRole('button', { name: 'Add 2 invoices' }).click();
    await toast(page, 'Added 0 invoices (2 already here) for 2 customers.');
  });

  test('open bills come in and the step shows its tick once customers and vendors are here', async () => {
    const { page } = s;
    const title = "Customers, vendors, and what's still open";
    await step(page, title).getByRole('button', { name: /Open bills \(A\/P\)/ }).click();
    await chooseFile(page, 'AR Aging.csv', Buffer.from(AR));
    await page.locator('dialog[open]').getByText("That's an A/R report (invoices customers owe). Use Open invoices (A/R) for it, and choose the A/P Aging Detail here.").waitFor();
    await chooseFile(page, 'AP Aging.csv', Buffer.from(AP));
    await page.locator('dialog[open]').getByRole('button', { name: 'Add 1 bill' }).click();
    await toast(page, 'Added 1 bill for 1 vendor; Accounts Payable still totals the same.');
    await expect.poll(() => mark(page, title).textContent()).toBe('✓');
  });

  test('the journal catch-up brings in what never touched the bank', async () => {
    const { page } = s;
    await step(page, 'Pick your start date').getByRole('button', { name: 'Catch up from the Journal…' }).click();
    const dialog = page.locator('dialog[open]');
    await chooseFile(page, 'Journal.csv', Buffer.from(`${JOURNAL}\n01/11/2026,Journal Entry,JE-5,,,Postage,5.00,\n01/11/2026,Journal Entry,JE-5,,,Office Supplies,,5.00`));
    await dialog.getByText("These accounts aren't in your Chart of Accounts yet: Postage. Add them (or import your account list) and choose the file again.").waitFor();
    expect(await dialog.getByRole('button', { name: 'Bring in 3' }).isDisabled()).toBe(true);
    await chooseFile(page, 'Journal.csv', Buffer.from(JOURNAL));
    await dialog.getByText('2 to bring in · 1 comes with your bank files').waitFor();
    await saveScreenshot(page, 'move-in-journal-preview');
    await dialog.getByRole('button', { name: 'Bring in 2' }).click();
    await toast(page, 'Brought in 2 transactions.');
    expect(await s.select("SELECT kind, reference, memo FROM transactions WHERE date >= '2026-01-01' ORDER BY date")).toEqual([
      { kind: 'invoice', reference: '1003', memo: null },
      { kind: 'journal', reference: 'JE-4', memo: 'Van depreciation' },
    ]);
  });

  test('skipping the optional steps leaves every step ticked but the bank', async () => {
    const { page } = s;
    for (const title of ['Your chart of accounts', 'The year so far, month by month', 'Invoices and bills since your start date']) {
      await step(page, title).getByRole('button', { name: 'Skip' }).click();
      await expect.poll(() => mark(page, title).textContent()).toBe('✓');
    }
    await step(page, 'Bank transactions since your start date').getByText('From 01/01/2026 on; earlier lines are left out.', { exact: false }).waitFor();
    await saveScreenshot(page, 'move-in-done');
    expect(await page.locator('.move-step .step-mark').allTextContents()).toEqual(['✓', '✓', '✓', '✓', '✓', '✓', '7']);
  });
});

describe('moving in: the start date and a step half done', () => {
  const s = ledgerSession();
  const step = (page: Page, title: string) => s.page.getByRole('listitem', { name: title });
  const isoDay = (offset: number) => {
    const d = new Date();
    d.setDate(d.getDate() + offset);
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  };
  const open = async () => {
    const search = s.page.locator('.top-bar').getByRole('searchbox', { name: 'Search' });
    await search.fill('migrate');
    await s.page.getByRole('option').first().waitFor();
    await search.press('Enter');
    await s.page.getByRole('heading', { name: 'Moving from another app', level: 1 }).waitFor();
  };

  test('a start date of yesterday says 1 day and offers the catch-up; one in the future says nothing', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await s.write({ sql: "INSERT INTO settings (key, value) VALUES ('books_start', $1)", params: [isoDay(-1)] });
    await open();
    const first = step(page, 'Pick your start date');
    await first.getByText(/^Your books start 1 day ago\./).waitFor();
    await first.getByRole('button', { name: 'Catch up from the Journal…' }).waitFor();
    await page.getByLabel('Coming from').selectOption('other');
    await expect.poll(() => first.getByRole('button', { name: 'Catch up from the Journal…' }).count()).toBe(0);
    await page.getByLabel('Coming from').selectOption('qbo');
    await s.write({ sql: "UPDATE settings SET value = $1 WHERE key = 'books_start'", params: [isoDay(5)] });
    await s.go('Home');
    await open();
    await first.getByRole('button', { name: /^Start today, / }).waitFor();
    expect(await first.getByText(/Your books start/).count()).toBe(0);
    expect(await first.getByRole('button', { name: 'Catch up from the Journal…' }).count()).toBe(0);
  });

  test('customers and vendors without open documents: the step is started and can be marked done', async () => {
    const { page } = s;
    const [a, b] = [await s.ok('new_row_id', { table: 'payees' }), await s.ok('new_row_id', { table: 'payees' })];
    await s.write(
      { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Ann Lee', 1)", params: [a as number] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Paper Depot', 1)", params: [b as number] },
    );
    await s.go('Home');
    await open();
    const title = "Customers, vendors, and what's still open";
    const fifth = step(page, title);
    expect(await fifth.getAttribute('class')).toContain('started');
    expect(await fifth.getByRole('button', { name: '✓ Customers' }).count()).toBe(1);
    await fifth.getByRole('button', { name: 'Mark done' }).click();
    await fifth.getByRole('button', { name: 'Marked done · Undo' }).waitFor();
    expect(await fifth.locator('.step-mark').textContent()).toBe('✓');
    expect(await s.select("SELECT value FROM settings WHERE key = 'move_skipped'")).toEqual([{ value: '["contacts"]' }]);
    await saveScreenshot(page, 'move-in-marked-done');
  });
});
