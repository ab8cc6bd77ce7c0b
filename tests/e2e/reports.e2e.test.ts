import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// The report pages in Chromium on books worked out by hand: a paid invoice
// last year; this year an invoice over three income lines paid half, an
// unpaid invoice reduced by a credit memo, an unapplied payment, a bill paid
// in part and a journal entry straight to receivables.
//
// Accrual, Jan 1 – Mar 31 2025: income 213.33 + 33.33 + 33.34 + 15.00, rent
// 300.00: a net loss of 5.00. Cash: the half payment recognises 16.67,
// 16.66 and 16.67; the credit memo and the invoice it reduces cancel; rent
// counts 100.00: a net loss of 35.00.
const ACCOUNTS = { checking: 0, fees: 0, parts: 0, otherIncome: 12, rent: 18 };
const ids: Record<string, number> = {};

describe('reports', () => {
  const s = ledgerSession();

  const row = (page: Page, name: string | RegExp) => page.locator('table tr', { has: page.locator('td', { hasText: name }) }).first();
  const cells = async (page: Page, name: string | RegExp) => (await row(page, name).locator('td.amount-cell').allTextContents()).map((t) => t.trim());

  beforeAll(async () => {
    for (const name of ['checking', 'fees', 'parts']) ACCOUNTS[name as 'checking'] = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    for (const name of ['ann', 'bob', 'vern']) ids[name] = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [ACCOUNTS.checking] },
      { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '4100', 'Fees', 'income'), ($2, '4200', 'Parts', 'income')", params: [ACCOUNTS.fees, ACCOUNTS.parts] },
      {
        sql: "INSERT INTO payees (id, name, is_customer, is_vendor) VALUES ($1, 'Ann Lee', 1, 0), ($2, 'Bob Roe', 1, 0), ($3, 'Vern Supply', 0, 1)",
        params: [ids.ann, ids.bob, ids.vern],
      },
    );
    const ar = STARTER.receivable;
    const sale = (amount: number, account: number = STARTER.sales) => ({ accountId: account, amount: -amount });
    ids.old = await s.save({ kind: 'invoice', date: '2024-12-10', reference: '1001', payeeId: ids.ann, splits: [{ accountId: ar, amount: 50000 }, sale(50000)] });
    await s.save({
      kind: 'payment', date: '2024-12-20', payeeId: ids.ann, splits: [{ accountId: ACCOUNTS.checking, amount: 50000 }, { accountId: ar, amount: -50000 }],
      applications: [{ invoiceId: ids.old, amount: 50000 }],
    });
    ids.half = await s.save({
      kind: 'invoice', date: '2025-03-01', dueDate: '2025-03-31', reference: '1002', payeeId: ids.ann,
      splits: [{ accountId: ar, amount: 10000 }, sale(3333), sale(3333, ACCOUNTS.fees), sale(3334, ACCOUNTS.parts)],
    });
    await s.save({
      kind: 'payment', date: '2025-03-15', payeeId: ids.ann, splits: [{ accountId: ACCOUNTS.checking, amount: 5000 }, { accountId: ar, amount: -5000 }],
      applications: [{ invoiceId: ids.half, amount: 5000 }],
    });
    ids.late = await s.save({ kind: 'invoice', date: '2025-02-01', dueDate: '2025-02-15', reference: '1003', payeeId: ids.bob, splits: [{ accountId: ar, amount: 20000 }, sale(20000)] });
    await s.save({
      kind: 'credit_memo', date: '2025-03-05', reference: '1004', payeeId: ids.bob, splits: [{ accountId: ar, amount: -2000 }, { accountId: STARTER.sales, amount: 2000 }],
      applications: [{ invoiceId: ids.late, amount: 2000 }],
    });
    await s.save({ kind: 'payment', date: '2025-03-20', payeeId: ids.bob, splits: [{ accountId: ACCOUNTS.checking, amount: 3000 }, { accountId: ar, amount: -3000 }] });
    ids.bill = await s.save({
      kind: 'bill', date: '2025-03-02', dueDate: '2025-04-01', reference: 'B-7', payeeId: ids.vern,
      splits: [{ accountId: STARTER.payable, amount: -30000 }, { accountId: ACCOUNTS.rent, amount: 30000 }],
    });
    await s.save({
      kind: 'bill_payment', date: '2025-03-25', payeeId: ids.vern, splits: [{ accountId: ACCOUNTS.checking, amount: -10000 }, { accountId: STARTER.payable, amount: 10000 }],
      applications: [{ invoiceId: ids.bill, amount: 10000 }],
    });
    await s.save({ kind: 'journal', date: '2025-03-10', splits: [{ accountId: ar, amount: 1500 }, { accountId: ACCOUNTS.otherIncome, amount: -1500 }] });
    await dismissWelcome(s.page);
  }, 60_000);

  const setPeriod = async (page: Page, from: string, to: string) => {
    for (const [label, date] of [['From', from], ['To', to]]) {
      const field = page.locator('.report-controls').getByRole('textbox', { name: new RegExp(`^${label}`) });
      await field.fill(date);
      await field.blur();
    }
  };
  const setAsOf = async (page: Page, label: 'Date' | 'As of', date: string) => {
    const field = page.locator('.report-controls').getByLabel(label, { exact: true });
    await field.fill(date);
    await field.blur();
  };
  const chooseBasis = async (page: Page, basis: 'Accrual' | 'Cash') => {
    await page.getByRole('button', { name: 'Customize' }).click();
    await page.getByRole('group', { name: 'Basis' }).getByRole('button', { name: basis }).click();
    await page.getByRole('button', { name: 'Done' }).click();
    await page.locator('.report-meta', { hasText: `${basis} basis` }).waitFor();
  };

  test('profit and loss on both bases, with the half-paid invoice rounded to the cent', async () => {
    const { page } = s;
    await s.go('Profit & Loss', 'Reports');
    await page.getByRole('heading', { name: 'Profit & Loss' }).waitFor();
    await setPeriod(page, '01/01/2025', '03/31/2025');
    await page.locator('.report-meta', { hasText: '01/01/2025 – 03/31/2025 · Accrual basis' }).waitFor();
    await expect.poll(() => cells(page, 'Total income')).toEqual(['295.00']);
    expect(await cells(page, /^Sales$/)).toEqual(['213.33']);
    expect(await cells(page, 'Net loss')).toEqual(['($5.00)']);

    await chooseBasis(page, 'Cash');
    await expect.poll(() => cells(page, /^Sales$/)).toEqual(['16.67']);
    expect(await cells(page, /^Fees$/)).toEqual(['16.66']);
    expect(await cells(page, /^Parts$/)).toEqual(['16.67']);
    expect(await cells(page, 'Total income')).toEqual(['65.00']);
    expect(await cells(page, /^Rent$/)).toEqual(['100.00']);
    expect(await cells(page, 'Net loss')).toEqual(['($35.00)']);
    await page.locator('.report-pill', { hasText: 'Cash basis' }).waitFor();
    await page.locator('.report-run-at').waitFor();
    await saveScreenshot(page, 'profit-loss-cash');

    // Clicking an amount opens the account's register for the period, on the basis.
    await row(page, /^Fees$/).locator('td.amount-cell').first().click();
    await page.getByRole('heading', { name: /Fees/ }).first().waitFor();
    // The basis goes back to the company default for the next test.
    await s.go('Profit & Loss', 'Reports');
    await page.locator('.report-pill', { hasText: 'Cash basis' }).getByRole('button', { name: 'Undo: Cash basis' }).click();
    await page.locator('.report-meta', { hasText: 'Accrual basis' }).waitFor();
  });

  test('the balance sheet balances on both bases and moves last year into retained earnings', async () => {
    const { page } = s;
    await s.go('Balance Sheet', 'Reports');
    await page.getByRole('heading', { name: 'Balance Sheet' }).waitFor();
    await setAsOf(page, 'Date', '12/31/2024');
    await expect.poll(() => cells(page, 'Net income (this year)')).toEqual(['500.00']);
    await setAsOf(page, 'Date', '01/01/2025');
    await expect.poll(() => cells(page, /^Retained earnings$/i)).toEqual(['500.00']);
    expect(await page.locator('tr', { hasText: 'Net income (this year)' }).count()).toBe(0);

    await setAsOf(page, 'Date', '03/31/2025');
    await expect.poll(() => cells(page, 'Total assets')).toEqual(['$695.00']);
    expect(await cells(page, 'Total liabilities and equity')).toEqual(['$695.00']);
    await page.locator('tfoot .badge', { hasText: 'Balanced' }).waitFor();

    await chooseBasis(page, 'Cash');
    await expect.poll(() => cells(page, 'Total assets')).toEqual(['$465.00']);
    expect(await cells(page, 'Total liabilities and equity')).toEqual(['$465.00']);
    await page.locator('tfoot .badge', { hasText: 'Balanced' }).waitFor();
    await saveScreenshot(page, 'balance-sheet-cash');
    await page.getByRole('button', { name: 'Undo: Cash basis' }).click();
  });

  test('the trial balance agrees on both bases; the general ledger shows cash income on the payment date', async () => {
    const { page } = s;
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: /^Trial Balance/ }).click();
    await page.getByRole('heading', { name: 'Trial Balance' }).waitFor();
    await setAsOf(page, 'As of', '03/31/2025');
    await expect.poll(() => page.locator('tfoot td.amount-cell').allTextContents()).toEqual(['$995.00', '$995.00']);
    await page.locator('tfoot .badge', { hasText: 'Balanced' }).waitFor();
    await chooseBasis(page, 'Cash');
    await expect.poll(() => page.locator('tfoot td.amount-cell').allTextContents()).toEqual(['$580.00', '$580.00']);
    await page.locator('tfoot .badge', { hasText: 'Balanced' }).waitFor();
    await page.getByRole('button', { name: 'Undo: Cash basis' }).click();

    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: /^General Ledger/ }).click();
    await page.getByRole('heading', { name: 'General Ledger' }).waitFor();
    await setPeriod(page, '03/01/2025', '03/31/2025');
    await chooseBasis(page, 'Cash');
    const fees = page.locator('tr', { hasText: '03/15/2025' }).filter({ hasText: '1002' });
    await expect.poll(() => fees.count()).toBe(3);
    expect(await fees.first().textContent()).toContain('Ann Lee');
    await page.getByRole('button', { name: 'Undo: Cash basis' }).click();
  });

  test('aging puts each document in its bucket and explains the journal entry to receivables', async () => {
    const { page } = s;
    await s.go('A/R Aging', 'Reports');
    await page.getByRole('heading', { name: 'A/R Aging' }).waitFor();
    await setAsOf(page, 'Date', '03/31/2025');
    await expect.poll(() => cells(page, 'Bob Roe')).toEqual(['(30.00)', '–', '180.00', '–', '–', '150.00']);
    expect(await cells(page, 'Ann Lee')).toEqual(['50.00', '–', '–', '–', '–', '50.00']);
    await page
      .getByText(
        'The Accounts Receivable account shows $215.00. The difference of $15.00 comes from entries made directly to that account (such as journal entries) rather than through invoices and payments.',
      )
      .waitFor();
    await row(page, 'Bob Roe').click();
    await page.getByText('Invoice 1003 · 02/01/2025 · due 02/15/2025 · 44 days late').waitFor();
    await page.getByText(/^Unapplied payment · 03\/20\/2025/).waitFor();
    await saveScreenshot(page, 'ar-aging');
  });

  test('the snapshot draws its sales chart and Home its cash chart', async () => {
    const { page } = s;
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: /^Monthly snapshot/ }).click();
    await page.getByRole('heading', { name: 'Monthly snapshot' }).waitFor();
    await page.locator('.report-controls').getByLabel('Year').selectOption('2025');
    await page.locator('.report-controls').getByLabel('Month').selectOption({ label: 'March' });
    const chart = page.locator('.sales-chart svg');
    await chart.waitFor();
    await expect.poll(() => page.locator('.sales-chart path.bar-sales').count()).toBeGreaterThan(0);
    expect(await chart.isVisible()).toBe(true);
    await page.locator('.snapshot-tile', { hasText: 'Sales' }).first().getByText('$95.00').waitFor();
    await saveScreenshot(page, 'snapshot');

    // What sold, by income account for lines without a product.
    const sold = page.getByRole('region', { name: 'Products sold in March 2025' });
    expect(await cells(page, /^Fees$/)).toEqual(['—', '—', '33.33']);
    await sold.getByRole('row', { name: /^Total/ }).waitFor();

    // A figure opens the profit and loss for the month with its accounts marked.
    const fromSales = page.getByRole('region', { name: "From this month's sales" });
    await fromSales.getByRole('row', { name: /^Sales/ }).getByRole('button').first().click();
    await page.getByRole('heading', { name: 'Profit & Loss' }).waitFor();
    await page.getByText('Highlighted: the accounts in “Sales”.').waitFor();
    await page.locator('tr.highlighted', { hasText: 'Fees' }).waitFor();
    expect(await page.getByLabel('From', { exact: true }).inputValue()).toBe('03/01/2025');

    // Books that start on March 10: the days before count only as booked,
    // and the notice about them can be hidden for everyone.
    await s.write({ sql: "INSERT INTO settings (key, value) VALUES ('books_start', '2025-03-10')" });
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: /^Monthly snapshot/ }).click();
    const notice = page.locator('.snapshot-notice', { hasText: 'This period includes the time before you moved in' });
    await notice.waitFor();
    await notice.getByRole('button', { name: 'Bring in the months before you moved in…' }).waitFor();
    await fromSales.getByRole('columnheader', { name: 'Since Mar 10' }).waitFor();
    await fromSales.getByRole('row', { name: /^Before moving in \(Jan 1 – Mar 9\)/ }).waitFor();
    await notice.getByRole('button', { name: 'Hide' }).click();
    await notice.waitFor({ state: 'detached' });
    expect(await s.select("SELECT value FROM settings WHERE key = 'snapshot_hidden_notes'")).toEqual([{ value: '["opening"]' }]);
    await s.write({ sql: "DELETE FROM settings WHERE key IN ('books_start', 'snapshot_hidden_notes')" });

    await s.go('Home');
    const cash = page.locator('section[aria-label="Cash flow"]');
    await cash.getByRole('heading', { name: 'Cash flow' }).waitFor();
    // The open invoices are expected this month: Ann's 50.00, overdue, and Bob's 180.00.
    await expect.poll(() => cash.locator('.cash-chart path.bar-in.expected').count()).toBeGreaterThan(0);
    expect(await cash.locator('.cash-chart svg').isVisible()).toBe(true);
    await cash.getByRole('button', { name: 'Show table' }).click();
    await cash.locator('td', { hasText: '$200.00' }).first().waitFor();
    await saveScreenshot(page, 'home-cash-flow');
  });
  const pickMany = async (page: Page, label: string, names: RegExp[]) => {
    await page.locator('.report-controls').getByRole('button', { name: label, exact: true }).click();
    const panel = page.getByRole('dialog', { name: label });
    for (const name of names) await panel.getByRole('checkbox', { name }).first().check();
    await panel.getByRole('button', { name: 'Done' }).click();
  };
  const openFromCatalogue = async (page: Page, card: RegExp, heading: string | RegExp) => {
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: card }).click();
    await page.getByRole('heading', { name: heading }).first().waitFor();
  };

  test('the transactions report groups chosen accounts by payee, each amount read the way its account grows', async () => {
    const { page } = s;
    await openFromCatalogue(page, /^Transactions/, 'Transactions');
    await page.getByText('Choose the accounts to report on.').waitFor();
    await setPeriod(page, '01/01/2025', '03/31/2025');
    await pickMany(page, 'Accounts', [/Rent/, /^(4000 · )?Sales$/]);
    await page.locator('.report-controls').getByLabel('Group by').selectOption('payee');
    await page.getByRole('heading', { name: 'Transactions by payee' }).waitFor();
    // Invoices read as sales (credits) and the credit memo against them; rent as an expense.
    await expect.poll(() => cells(page, 'Vern Supply')).toEqual(['1', '300.00']);
    expect(await cells(page, 'Bob Roe')).toEqual(['2', '180.00']);
    expect(await cells(page, 'Ann Lee')).toEqual(['1', '33.33']);
    expect(await page.locator('tfoot td.amount-cell').allTextContents()).toEqual(['4', '$513.33']);
    await page.getByText('Only Rent and Sales.').waitFor();
    await page.getByText('Amounts read the way each account grows: debits for assets and expenses, credits for the rest.').waitFor();

    // Every transaction, one row each under its payee; a row opens its transaction.
    await page.locator('.report-controls').getByLabel('Show each transaction').check();
    await page.locator('tr', { hasText: 'Total for Bob Roe' }).waitFor();
    await expect.poll(() => page.locator('table.transactions-detail tbody tr.clickable').count()).toBe(4);
    await saveScreenshot(page, 'transactions-report');

    // Narrowed to one payee, the group of lines without a payee cannot appear.
    await pickMany(page, 'Payees', [/Bob Roe/]);
    await expect.poll(() => page.locator('table.transactions-detail tbody tr.clickable').count()).toBe(2);
    await page.locator('table.transactions-detail tbody tr.clickable').first().click();
    await page.getByRole('heading', { name: /Invoice|Credit memo/ }).first().waitFor();
  });

  test('the sales report totals match income on both bases, and each sale shows on its own line', async () => {
    const { page } = s;
    await openFromCatalogue(page, /^Sales by product or customer/, 'Sales by product or service');
    await setPeriod(page, '01/01/2025', '03/31/2025');
    // Without products the quantity and average price stay blank.
    await expect.poll(() => page.locator('tfoot td.amount-cell').allTextContents()).toEqual(['', '', '$295.00', '100.0%']);
    // Lines without a product group by their income account; the plain "Sales" account reads "Other sales".
    expect(await cells(page, 'Other sales')).toEqual(['', '', '213.33', '72.3%']);
    expect(await cells(page, /^Fees$/)).toEqual(['', '', '33.33', '11.3%']);

    await chooseBasis(page, 'Cash');
    await expect.poll(() => page.locator('tfoot td.amount-cell').allTextContents()).toEqual(['', '', '$65.00', '100.0%']);
    expect(await cells(page, 'Other sales')).toEqual(['', '', '16.67', '25.6%']);

    await page.locator('.report-controls').getByLabel('Group by').selectOption('customer');
    await page.getByRole('heading', { name: 'Sales by customer' }).waitFor();
    await page.locator('.report-controls').getByLabel('Show each sale').check();
    await page.locator('tr', { hasText: 'Total for Ann Lee' }).waitFor();
    // The half payment recognises each line of invoice 1002 on the payment's date.
    await expect.poll(() => page.locator('table.sales-detail tr', { hasText: '03/15/2025' }).count()).toBe(3);
    await saveScreenshot(page, 'sales-report');
    await page.getByRole('button', { name: 'Undo: Cash basis' }).click();
    await page.locator('.report-controls').getByLabel('Show each sale').uncheck();
  });
  test('a management report shows its cover, contents, cleaned notes and reports, and a hostile note never runs', async () => {
    const { page } = s;
    // Notes come from other computers through the settings: this one carries an image whose error handler would run if parsed in the page.
    const hostile = '<p>Fine <b onclick="window.__hostile = 3">words</b></p><img src="nowhere.png" onerror="window.__hostile = 1"><script>window.__hostile = 2</script>';
    const record = {
      id: 'board-pack', name: 'Board pack', period: 'custom', from: '2025-01-01', to: '2025-03-31',
      cover: { title: 'Quarter pack', subtitle: 'First quarter', preparedBy: 'Dana', disclaimer: '', logo: false },
      contents: true,
      notes: [{ key: 'n1', title: 'Read me', html: hostile }],
      reports: [{ key: 'r1', report: 'profit-loss', period: 'package' }, { key: 'r2', report: 'custom:gone', period: 'package' }],
    };
    await s.write({ sql: "INSERT OR REPLACE INTO settings (key, value) VALUES ('management-reports', $1)", params: [JSON.stringify([record])] });

    await s.go('All reports…', 'Reports');
    const card = page.locator('.custom-report-card', { hasText: 'Board pack' });
    await card.getByText('Management report · 2 reports · 2025-01-01 to 2025-03-31').waitFor();
    await card.getByRole('button', { name: 'Board pack', exact: true }).click();
    await page.getByRole('heading', { name: 'Board pack' }).waitFor();
    const cover = page.getByRole('region', { name: 'Cover page' });
    await cover.getByText('Quarter pack').waitFor();
    await cover.getByText('Prepared by Dana').waitFor();
    const contents = page.getByRole('region', { name: 'Table of Contents' });
    expect(await contents.locator('li').allTextContents()).toEqual(['Read me', 'Profit & Loss', 'Deleted custom report']);
    const notes = page.getByRole('region', { name: 'Read me' });
    expect(await notes.locator('.notes-body').innerHTML()).toBe('<p>Fine <b>words</b></p>');
    await page.getByText('A custom report in this package was deleted. Choose Edit to take it out.').waitFor();
    // The embedded profit and loss runs for the package's period.
    const pl = page.getByRole('region', { name: 'Profit & Loss' });
    await expect.poll(() => pl.locator('tr', { hasText: 'Net loss' }).locator('td.amount-cell').allTextContents()).toEqual(['($5.00)']);

    // The editor cleans the note again as it loads it; nothing hostile ever ran.
    await page.getByRole('button', { name: 'Edit' }).click();
    const editor = page.getByRole('textbox', { name: 'Notes: Read me' });
    await editor.waitFor();
    expect(await editor.innerHTML()).toBe('<p>Fine <b>words</b></p>');
    await editor.click();
    await page.keyboard.press('End');
    await page.keyboard.type(' and more');
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.getByRole('region', { name: 'Cover page' }).waitFor();
    await expect.poll(() => page.getByRole('region', { name: 'Read me' }).locator('.notes-body').textContent()).toContain('and more');
    expect(await page.evaluate(() => (window as { __hostile?: number }).__hostile)).toBeUndefined();
    await saveScreenshot(page, 'management-report');

    // A new package starts from the default one and opens once saved.
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: /\+ Management report/ }).click();
    await page.getByRole('heading', { name: 'Monthly management report' }).waitFor();
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.getByRole('region', { name: 'Profit & Loss YTD' }).waitFor();
  });
});
