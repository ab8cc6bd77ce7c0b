import { describe, expect, test } from 'vitest';
import { dismissWelcome, ledgerSession } from './ledgerSession';

// The 1099 vendors page and the Expenses page, walked as a new user would.
describe('1099 vendors and expenses pages', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};
  const lastYear = String(new Date().getFullYear() - 1);
  // The page is listed with the reports.
  const open1099 = async () => {
    await s.go('All reports…', 'Reports');
    await s.page.getByText('1099 vendors', { exact: true }).first().click();
    await s.page.getByRole('heading', { name: '1099 vendors' }).waitFor();
  };

  test('a year of payments: who needs a 1099, what is missing, and marking a payee from the panel', async () => {
    const { page } = s;
    await dismissWelcome(page);
    for (const name of ['checking', 'visa', 'office']) ids[name] = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    for (const name of ['pat', 'sam', 'lee']) ids[name] = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1091', 'Checking', 'asset', 'bank', 'checking')", params: [ids.checking] },
      { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '2191', 'Visa', 'liability', 'credit_card')", params: [ids.visa] },
      { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '6191', 'Repairs', 'expense')", params: [ids.office] },
      { sql: "INSERT INTO payees (id, name, is_vendor, track_1099) VALUES ($1, 'Pat Plumbing', 1, 1)", params: [ids.pat] },
      { sql: "INSERT INTO payees (id, name, is_vendor, track_1099, tax_id, address) VALUES ($1, 'Sam Sparks', 1, 1, '12-3456789', '1 Main St')", params: [ids.sam] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Lee Law', 1)", params: [ids.lee] },
    );
    const expense = (payee: number, from: number, cents: number, day: string) =>
      s.save({ kind: 'expense', date: `${lastYear}-${day}`, payeeId: payee, splits: [{ accountId: from, amount: -cents }, { accountId: ids.office, amount: cents }] });
    await expense(ids.pat, ids.checking, 70000, '03-01');
    await expense(ids.pat, ids.visa, 500000, '04-01');
    await expense(ids.sam, ids.checking, 50000, '05-01');
    await expense(ids.lee, ids.checking, 90000, '06-01');

    await open1099();
    await page.getByLabel('Year').selectOption(lastYear);
    const table = page.locator('table.data-table');
    const row = (name: string) => table.locator('tr', { hasText: name });
    await expect.poll(() => row('Pat Plumbing').innerText()).toMatch(/700\.00\s+5,000\.00\s+Needs 1099 Missing tax ID and address/);
    await expect.poll(() => row('Sam Sparks').innerText()).toMatch(/••6789\s+500\.00\s+Under 600\.00/);
    const panel = page.getByRole('region', { name: 'Also paid 600.00 or more' });
    await panel.getByText('Lee Law 900.00').waitFor();
    await panel.getByRole('button', { name: 'Track for 1099' }).click();
    await row('Lee Law').waitFor();
    await panel.waitFor({ state: 'detached' });
    expect(await s.select('SELECT track_1099, is_vendor FROM payees WHERE id = $1', [ids.lee])).toEqual([{ track_1099: 1, is_vendor: 1 }]);
  });

  test('the Expenses page keeps its period and search after opening an expense', async () => {
    const { page } = s;
    await s.go('Expenses', 'Purchases');
    await page.getByLabel('Period').selectOption({ label: 'Last year' });
    await page.getByText('4 expenses,', { exact: false }).waitFor();
    await page.getByPlaceholder('Vendor, memo, check no., amount').fill('pat');
    await page.getByText('2 expenses,', { exact: false }).waitFor();

    // Off to one of them and back.
    await page.locator('table.expenses-table tbody tr', { hasText: '700.00' }).click();
    await page.getByRole('heading', { name: /^Expense #\d+$/ }).waitFor();
    await page.getByRole('button', { name: 'Cancel', exact: true }).click();
    await expect.poll(() => page.getByPlaceholder('Vendor, memo, check no., amount').inputValue()).toBe('pat');
    await expect.poll(() => page.getByLabel('Period').inputValue()).toBe('last-year');
    await page.getByText('2 expenses,', { exact: false }).waitFor();
  });
});
