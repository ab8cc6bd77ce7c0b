import { describe, expect, test } from 'vitest';
import { nextAccountCode } from '../../src/ledger/accounts';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';

// The chart of accounts and the account editor in Chromium: a bank account
// added with an opening balance gets the next code and one opening entry
// against Opening Balance Equity, however that account's name is written.
describe('chart of accounts', () => {
  const s = ledgerSession();

  test('a bank account added with an opening balance', async () => {
    const { page } = s;
    await dismissWelcome(page);
    // An equity account whose name differs from "Opening Balance Equity"
    // only in capitals: it is the one to use, every time.
    const equityId = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write({ sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '3800', 'opening balance equity', 'equity')", params: [equityId] });
    const before = (await s.select('SELECT code, type FROM accounts')) as { code: string | null; type: string }[];

    await s.go('Chart of Accounts', 'Books');
    await page.getByRole('heading', { name: 'Chart of Accounts' }).waitFor();
    await page.getByRole('button', { name: 'New account' }).click();
    const dialog = page.locator('dialog.account-editor');
    await dialog.getByLabel('What kind of account?').selectOption('checking');
    await dialog.getByLabel('Name').fill('Operating Checking');
    await dialog.getByLabel('Opening balance').fill('2,500.00');
    await dialog.getByLabel('As of').fill('01/01/2025');
    await dialog.getByLabel('As of').blur();
    await dialog.getByRole('button', { name: 'Add account' }).click();
    await page.getByText('Added Operating Checking.').waitFor();
    await page.getByRole('cell', { name: 'Operating Checking' }).waitFor();
    await saveScreenshot(page, 'chart-of-accounts');

    const [account] = (await s.select("SELECT id, code, opened_on, subtype, detail FROM accounts WHERE name = 'Operating Checking'")) as {
      id: number;
      code: string;
      opened_on: string;
      subtype: string;
      detail: string;
    }[];
    expect(account).toMatchObject({ code: nextAccountCode('asset', before), opened_on: '2025-01-01', subtype: 'bank', detail: 'checking' });
    const openingLines = () =>
      s.select(
        `SELECT t.id, t.date, t.memo, s.account_id, s.amount FROM transactions t JOIN splits s ON s.transaction_id = t.id
          WHERE t.kind = 'journal' ORDER BY t.id, s.amount DESC`,
      );
    const lines = await openingLines();
    expect(lines.map((l) => [l.account_id, l.amount, l.date])).toEqual([
      [account.id, 250000, '2025-01-01'],
      [equityId, -250000, '2025-01-01'],
    ]);
    expect(lines[0].memo).toBe('Opening balance: Operating Checking');
    expect(await s.select("SELECT COUNT(*) AS n FROM accounts WHERE LOWER(name) = 'opening balance equity'")).toEqual([{ n: 1 }]);

    // Saving it again with a new balance rewrites that entry; nothing is added.
    await page.getByRole('row', { name: /Operating Checking/ }).getByRole('button', { name: 'Edit' }).click();
    const editor = page.locator('dialog.account-editor');
    await expect.poll(() => editor.getByLabel('Opening balance').inputValue()).toBe('2,500.00');
    await editor.getByLabel('Opening balance').fill('3,000');
    await editor.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Saved Operating Checking.').waitFor();
    const after = await openingLines();
    expect(after.map((l) => [l.id, l.amount])).toEqual([
      [lines[0].id, 300000],
      [lines[0].id, -300000],
    ]);
  });

  test('only balance-sheet accounts take an opening balance, and theirs is recorded', async () => {
    const { page } = s;
    await page.getByRole('button', { name: 'New account' }).click();
    const dialog = page.locator('dialog.account-editor');
    await dialog.getByLabel('What kind of account?').selectOption('expense');
    await dialog.getByLabel('Name').fill('Freight');
    await expect.poll(() => dialog.getByLabel('Opening balance').count()).toBe(0);
    await dialog.getByLabel('What kind of account?').selectOption('fixed_asset');
    await dialog.getByLabel('Name').fill('Delivery van');
    await dialog.getByLabel('Opening balance').fill('18,000');
    await dialog.getByLabel('As of').fill('01/01/2025');
    await dialog.getByLabel('As of').blur();
    await saveScreenshot(page, 'new-fixed-asset-account');
    await dialog.getByRole('button', { name: 'Add account' }).click();
    await page.getByText('Added Delivery van.').waitFor();
    expect(
      await s.select(
        `SELECT a.name, s.amount, t.date, t.memo FROM transactions t JOIN splits s ON s.transaction_id = t.id JOIN accounts a ON a.id = s.account_id
          WHERE t.memo = 'Opening balance: Delivery van' ORDER BY s.amount DESC`,
      ),
    ).toEqual([
      { name: 'Delivery van', amount: 1800000, date: '2025-01-01', memo: 'Opening balance: Delivery van' },
      { name: 'opening balance equity', amount: -1800000, date: '2025-01-01', memo: 'Opening balance: Delivery van' },
    ]);
  });

  test('the chart offers to merge two receivable accounts into the one with the larger balance', async () => {
    const { page } = s;
    const second = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write({ sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1110', 'Receivables 2', 'asset', 'receivable')", params: [second] });
    await s.save({ kind: 'journal', date: '2025-02-01', splits: [{ accountId: second, amount: -30000 }, { accountId: 11, amount: 30000 }] });
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await s.go('Chart of Accounts', 'Books');
    await page.getByText(/You have 2 Accounts Receivable accounts/).waitFor();
    await page.getByRole('button', { name: 'Merge them into Receivables 2' }).click();
    await page.getByRole('button', { name: "Merge — can't be undone" }).click();
    await page.getByText('Merged into Receivables 2.').waitFor();
    expect(await s.select("SELECT COUNT(*) AS n FROM accounts WHERE subtype = 'receivable'")).toEqual([{ n: 1 }]);
  });

  test('an account whose opening balance is refused is not added either, and is added once with a date that can be', async () => {
    const { page } = s;
    await s.write({ sql: "INSERT INTO settings (key, value) VALUES ('closing_date', '2025-06-30')" });
    await page.getByRole('button', { name: 'New account' }).click();
    const dialog = page.locator('dialog.account-editor');
    await dialog.getByLabel('What kind of account?').selectOption('savings');
    await dialog.getByLabel('Name').fill('Reserve');
    await dialog.getByLabel('Opening balance').fill('100');
    await dialog.getByLabel('As of').fill('06/01/2025');
    await dialog.getByLabel('As of').blur();
    await dialog.getByRole('button', { name: 'Add account' }).click();
    await dialog.getByText(/The books are closed through 06\/30\/2025/).waitFor();
    // The account and its opening entry are one write: neither is stored.
    expect(await s.select("SELECT COUNT(*) AS n FROM accounts WHERE name = 'Reserve'")).toEqual([{ n: 0 }]);
    await dialog.getByLabel('As of').fill('07/01/2025');
    await dialog.getByLabel('As of').blur();
    await dialog.getByRole('button', { name: 'Add account' }).click();
    await page.getByText('Added Reserve.').waitFor();
    expect(await s.select("SELECT COUNT(*) AS n FROM accounts WHERE name = 'Reserve'")).toEqual([{ n: 1 }]);
    expect(
      await s.select(
        "SELECT t.date FROM transactions t JOIN splits s ON s.transaction_id = t.id JOIN accounts a ON a.id = s.account_id WHERE a.name = 'Reserve'",
      ),
    ).toEqual([{ date: '2025-07-01' }]);
    await s.write({ sql: "DELETE FROM settings WHERE key = 'closing_date'" });
  });

  test('a refused merge of duplicate payables says why', async () => {
    const { page } = s;
    const [second] = [(await s.ok('new_row_id', { table: 'accounts' })) as number];
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '2010', 'Payables 2', 'liability', 'payable')", params: [second] },
      { sql: 'INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES (1, 5, $1, 0), (2, $2, $1, 0)', params: ['2025-01-31', second] },
    );
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await s.go('Chart of Accounts', 'Books');
    await page.getByRole('button', { name: /^Merge them into/ }).click();
    await page.getByRole('button', { name: "Merge — can't be undone" }).click();
    await page.getByRole('alert').filter({ hasText: "Both accounts have been reconciled, so they can't be merged." }).waitFor();
    await page.getByText(/You have 2 Accounts Payable accounts/).waitFor();
  });
});
