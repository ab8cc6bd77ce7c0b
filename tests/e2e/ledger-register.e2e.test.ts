import type { Response } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { ledgerLinesSql } from '../../src/reports';
import { DEFAULT_REGISTER_FILTER } from '../../src/register/registerModel';
import { registerPageSql, registerSummarySql, type RegisterCursor, type RegisterScope } from '../../src/register/registerQueries';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// An account register in Chromium on a bank account of 1,000 lines: running
// balances, pages of 100 read by their keys, filters, search, cleared marks
// and an edit in place; no answer the page receives holds more than 500 rows.
describe('account register', () => {
  const s = ledgerSession();
  const CHECKING = 1_000_000;
  const FIRST_TXN = 1_000_000;
  let largestAnswer = 0;

  const watchAnswers = (response: Response) => {
    if (!response.url().includes('plugin%3Asql%7Cselect')) return;
    void response.json().then(
      (rows: unknown) => {
        if (Array.isArray(rows)) largestAnswer = Math.max(largestAnswer, rows.length);
      },
      () => undefined,
    );
  };

  test('pages of 100 with running balances, newest first', async () => {
    const { page } = s;
    await dismissWelcome(page);
    // 1,000 deposits of 1.00 to 10.99, one a day from 2022-01-01.
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [CHECKING] },
      {
        sql: `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)
              INSERT INTO transactions (id, kind, date, reference, memo) SELECT $1 + i, 'deposit', date('2022-01-01', '+' || i || ' days'), 'D' || i, 'Takings ' || i FROM n`,
        params: [FIRST_TXN],
      },
      {
        sql: `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)
              INSERT INTO splits (id, transaction_id, account_id, amount) SELECT $1 + 2 * i, $1 + i, $2, 100 + i FROM n`,
        params: [FIRST_TXN, CHECKING],
      },
      {
        sql: `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)
              INSERT INTO splits (id, transaction_id, account_id, amount) SELECT $1 + 2 * i + 1, $1 + i, $2, -(100 + i) FROM n`,
        params: [FIRST_TXN, STARTER.sales],
      },
    );
    page.on('response', watchAnswers);
    await s.go('Chart of Accounts', 'Books');
    await page.getByRole('row', { name: /^1000 Checking/ }).click();
    await page.getByRole('heading', { name: 'Checking' }).waitFor();
    await page.getByText('Page 1 of 10 · 1000 lines').waitFor();
    const rows = page.locator('.register-table tbody tr');
    expect(await rows.count()).toBe(100);
    // The newest line carries the whole balance: 1.00 + 1.01 + … + 10.99.
    const total = (1000 * (100 + 1099)) / 2;
    await expect.poll(() => page.locator('.balance-box strong').textContent()).toBe((total / 100).toLocaleString('en-US', { minimumFractionDigits: 2 }));
    const first = await rows.first().locator('td').allTextContents();
    expect(first.slice(0, 2)).toEqual(['09/26/2024', 'D999']);
    expect(first[7]).toBe((total / 100).toLocaleString('en-US', { minimumFractionDigits: 2 }));
    await saveScreenshot(page, 'register');

    await page.getByRole('button', { name: 'Older →' }).click();
    await page.getByText('Page 2 of 10 · 1000 lines').waitFor();
    await page.getByRole('cell', { name: 'D899', exact: true }).waitFor();
    // The 101st newest line: its balance is the total less the 100 newer.
    const newer = Array.from({ length: 100 }, (_, k) => 100 + 999 - k).reduce((a, b) => a + b, 0);
    await expect.poll(async () => (await rows.first().locator('td').allTextContents())[7]).toBe(
      ((total - newer) / 100).toLocaleString('en-US', { minimumFractionDigits: 2 }),
    );
    for (let pageNo = 3; pageNo <= 10; pageNo++) {
      await page.getByRole('button', { name: 'Older →' }).click();
      await page.getByText(`Page ${pageNo} of 10 · 1000 lines`).waitFor();
    }
    await page.getByRole('cell', { name: 'D0', exact: true }).waitFor();
    expect((await rows.last().locator('td').allTextContents())[1]).toBe('D0');
    await page.getByRole('button', { name: '← Newer' }).click();
    await page.getByText('Page 9 of 10 · 1000 lines').waitFor();
    expect(largestAnswer).toBeGreaterThan(0);
    expect(largestAnswer).toBeLessThanOrEqual(500);
  });

  test('search and filters are counted and summed by the database', async () => {
    const { page } = s;
    const search = page.getByLabel('Search this register');
    await search.fill('>$10.95');
    await page.getByText('4 of 1000 lines · Deposit: 43.90 · Payment: 0.00').waitFor();
    expect(await page.locator('.register-table tbody tr').count()).toBe(4);
    await search.fill('takings 123');
    await page.getByText(/^1 of 1000 lines/).waitFor();
    await page.getByRole('button', { name: 'Clear' }).click();
    await expect.poll(() => search.inputValue()).toBe('');

    // Two deposits matched to one bank line whose amount is their sum clear the bank.
    await s.write(
      { sql: `INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, status, transaction_id) VALUES (1, $1, 'csv:1', '2024-09-27', ${1098 + 1099}, 'Two deposits', 'matched', $2)`, params: [CHECKING, FIRST_TXN + 999] },
      { sql: 'INSERT INTO bank_line_matches (bank_line_id, transaction_id) VALUES (1, $1), (1, $2)', params: [FIRST_TXN + 999, FIRST_TXN + 998] },
    );
    await page.getByRole('button', { name: 'Filter' }).click();
    await page.getByLabel('Status').selectOption('cleared');
    await page.getByRole('button', { name: 'Done' }).click();
    await page.getByText(/^2 of 1000 lines/).waitFor();
    expect(await page.locator('.register-table tbody td[title], .register-table tbody span[title="Cleared the bank"]').count()).toBe(2);
    await page.getByRole('button', { name: 'Filter (1)' }).click();
    await page.getByLabel('Status').selectOption('neither');
    await page.getByRole('button', { name: 'Done' }).click();
    await page.getByText(/^998 of 1000 lines/).waitFor();
    await page.getByRole('button', { name: 'Clear' }).click();
    await page.getByText('Page 1 of 10 · 1000 lines').waitFor();
    expect(largestAnswer).toBeLessThanOrEqual(500);
  });

  test('a deposit is edited in place', async () => {
    const { page } = s;
    await page.getByRole('row', { name: /D997/ }).click();
    const strip = page.locator('.edit-strip');
    await strip.getByLabel('Memo').fill('Market day');
    await strip.getByLabel('Category').fill('Other Income');
    await page.getByRole('option', { name: 'Other Income' }).click();
    await strip.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Saved.').waitFor();
    await page.getByRole('row', { name: /D997.*Other Income.*Market day/ }).waitFor();
    expect(await s.select('SELECT memo FROM transactions WHERE id = $1', [FIRST_TXN + 997])).toEqual([{ memo: 'Market day' }]);
  });

  test('the journal of every transaction pages without a large answer', async () => {
    const { page } = s;
    await s.go('Journal', 'Books');
    await page.getByRole('switch', { name: /Show all transactions/ }).click();
    await page.getByText('Page 1 of 40 · 1000 transactions').waitFor();
    await page.getByRole('button', { name: 'Older →' }).click();
    await page.getByText('Page 2 of 40 · 1000 transactions').waitFor();
    await page.locator('.journal-listing[aria-busy="false"]').waitFor();
    expect(await page.locator('tbody.journal-entry').count()).toBe(25);
    expect(largestAnswer).toBeLessThanOrEqual(500);
  });

  test('on the cash basis an invoice counts as it is paid, its lines rounded to add up to the payment', async () => {
    // An invoice of 100.00 over three income lines, half paid by a payment
    // dated before the invoice: its lines are recognised on the invoice's
    // date; the payment's own receivable line keeps its date.
    const [INVOICE, PAYMENT, OTHER, BANK] = [2_000_000, 2_000_001, 2_000_002, 2_000_004];
    await s.write(
      {
        sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '4100', 'Fees', 'income', NULL), ($2, '4200', 'Parts', 'income', NULL), ($3, '1090', 'Till', 'asset', 'bank')",
        params: [OTHER, OTHER + 1, BANK],
      },
      { sql: "INSERT INTO transactions (id, kind, date, reference) VALUES ($1, 'invoice', '2024-03-10', 'INV-9'), ($2, 'payment', '2024-03-01', NULL)", params: [INVOICE, PAYMENT] },
      {
        sql: `INSERT INTO splits (id, transaction_id, account_id, amount) VALUES
                ($1, $2, $3, 10000), ($1 + 1, $2, $4, -3333), ($1 + 2, $2, $5, -3333), ($1 + 3, $2, $6, -3334),
                ($1 + 4, $7, $8, 5000), ($1 + 5, $7, $3, -5000)`,
        params: [3_000_000, INVOICE, STARTER.receivable, STARTER.sales, OTHER, OTHER + 1, PAYMENT, BANK],
      },
      { sql: 'INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES ($1, $2, 5000)', params: [PAYMENT, INVOICE] },
    );
    const lines = (basis: string) =>
      s.select(
        `SELECT l.account_id, l.date, l.amount FROM ${ledgerLinesSql(basis)} l
          WHERE l.transaction_id IN ($1, $2) AND l.account_id <> $3 ORDER BY l.account_id, l.date`,
        [INVOICE, PAYMENT, BANK],
      );
    expect(await lines('cash')).toEqual([
      { account_id: STARTER.receivable, date: '2024-03-01', amount: -5000 },
      { account_id: STARTER.receivable, date: '2024-03-10', amount: 5000 },
      { account_id: STARTER.sales, date: '2024-03-10', amount: -1667 },
      { account_id: OTHER, date: '2024-03-10', amount: -1666 },
      { account_id: OTHER + 1, date: '2024-03-10', amount: -1667 },
    ]);
    expect((await lines('accrual')).map((l) => l.amount)).toEqual([-5000, 10000, -3333, -3333, -3334]);
  });

  test('the whole register reads the same pages and balances as a read through the period filter', async () => {
    // A voided check and two lines of one transfer on the account, on a day
    // that already has a line: the ties the keys must order.
    const [voided, twice] = [FIRST_TXN + 5000, FIRST_TXN + 5001];
    await s.write(
      { sql: "INSERT INTO transactions (id, kind, date, reference, void_account_id, void_amount) VALUES ($1, 'expense', '2023-03-03', 'V1', $2, 1200)", params: [voided, CHECKING] },
      { sql: "INSERT INTO transactions (id, kind, date, reference) VALUES ($1, 'transfer', '2023-03-03', 'T1')", params: [twice] },
      {
        sql: 'INSERT INTO splits (id, transaction_id, account_id, amount) VALUES ($1, $2, $3, 700), ($4, $2, $3, -250), ($5, $2, $6, -450)',
        params: [FIRST_TXN + 9000, twice, CHECKING, FIRST_TXN + 9001, FIRST_TXN + 9002, STARTER.sales],
      },
    );
    type Row = { row_key: string; running: number; date: string; transaction_id: number; sid: number };
    const read = async (scope: RegisterScope, cursor: RegisterCursor) => {
      const [summary] = await s.select(registerSummarySql(scope, DEFAULT_REGISTER_FILTER).sql, registerSummarySql(scope, DEFAULT_REGISTER_FILTER).params);
      const built = registerPageSql(scope, DEFAULT_REGISTER_FILTER, cursor, summary.matched as number);
      return { summary, rows: (await s.select(built.sql, built.params)) as Row[] };
    };
    const pages = async (scope: RegisterScope) => {
      const seen: { summary: unknown; rows: [string, number][] }[] = [];
      let cursor: RegisterCursor = { at: 'first' };
      for (;;) {
        const { summary, rows } = await read(scope, cursor);
        if (rows.length === 0) break;
        seen.push({ summary, rows: rows.map((r) => [r.row_key, r.running]) });
        const last = rows[rows.length - 1];
        cursor = { after: { date: last.date, transactionId: last.transaction_id, sid: last.sid, rowKey: last.row_key } };
      }
      const back = await read(scope, { before: { date: '2023-03-03', transactionId: twice, sid: FIRST_TXN + 9000, rowKey: `s${FIRST_TXN + 9000}` } });
      const last = await read(scope, { at: 'last' });
      return { seen, back: back.rows.map((r) => [r.row_key, r.running]), last: last.rows.map((r) => [r.row_key, r.running]) };
    };
    for (const ascending of [false, true]) {
      const whole: RegisterScope = { accountId: CHECKING, from: null, to: null, basis: 'accrual', ascending };
      const throughFilter: RegisterScope = { ...whole, from: '0001-01-01' };
      const [a, b] = [await pages(whole), await pages(throughFilter)];
      expect(a.seen.flatMap((p) => p.rows)).toHaveLength(1003);
      expect(a).toEqual(b);
    }
  });
});
