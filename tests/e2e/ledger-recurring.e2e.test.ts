import { describe, expect, test } from 'vitest';
import { today } from '../../src/format';
import { nextOccurrence } from '../../src/ledger/recurring';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// Recurring transactions in Chromium: an automatic monthly template started on
// the 31st is caught up on Home, on the last days of shorter months; a
// reminder is created or skipped from Home; the page lists and edits them.
describe('recurring transactions', () => {
  const s = ledgerSession();
  const CHECKING = 2_000_000;

  const template = (amount: number) =>
    JSON.stringify({
      kind: 'expense', payeeId: null, memo: 'Rent',
      splits: [{ accountId: CHECKING, amount: -amount }, { accountId: STARTER.officeSupplies, amount }], dueDays: null,
    });

  test('an automatic template started on the 31st is created on the last days of shorter months', async () => {
    const { page } = s;
    await dismissWelcome(page);
    // Started on the 31st of a month four months back; every date up to today is due.
    const now = today();
    const [y, m] = now.split('-').map(Number);
    const start = new Date(Date.UTC(y, m - 5, 31)).toISOString().slice(0, 10).replace(/-\d\d$/, '-31');
    const expected: string[] = [];
    for (let date = start; date <= now; date = nextOccurrence(date, { frequency: 'monthly', interval_count: 1, start_date: start })) expected.push(date);
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1000', 'Checking', 'asset', 'bank')", params: [CHECKING] },
      {
        sql: "INSERT INTO recurring (id, name, kind, template, frequency, start_date, next_date, mode) VALUES (1, 'Rent', 'expense', $1, 'monthly', $2, $2, 'auto')",
        params: [template(120000), start],
      },
      {
        sql: "INSERT INTO recurring (id, name, kind, template, frequency, start_date, next_date, mode) VALUES (2, 'Internet', 'expense', $1, 'monthly', $2, $2, 'remind')",
        params: [template(6000), now],
      },
    );
    // Home runs what is due each time it is shown.
    await s.go('Journal', 'Books');
    await s.go('Home');
    await page.getByRole('heading', { name: 'Home' }).waitFor();
    await page.getByText(`${expected.length} recurring transactions created automatically`).waitFor();
    const dates = (await s.select("SELECT date FROM transactions WHERE memo = 'Rent' ORDER BY date")).map((r) => r.date);
    expect(dates).toEqual(expected);
    expect(dates.some((d) => !String(d).endsWith('-31'))).toBe(true);
    for (const date of dates) {
      const [yy, mm, dd] = String(date).split('-').map(Number);
      expect(dd).toBe(new Date(Date.UTC(yy, mm, 0)).getUTCDate());
    }
    await saveScreenshot(page, 'home-recurring');

    // The reminder is offered: skipping it moves it on, Undo puts it back.
    await page.getByText(/Due today · Internet · Expense for \$60\.00/).waitFor();
    await page.getByRole('region', { name: 'Needs attention' }).getByRole('button', { name: 'Skip' }).click();
    await page.getByRole('status').filter({ hasText: /^Skipped Internet for/ }).waitFor();
    expect(await s.select('SELECT next_date FROM recurring WHERE id = 2')).toEqual([{ next_date: nextOccurrence(now, { frequency: 'monthly', interval_count: 1, start_date: now }) }]);
    await page.getByRole('button', { name: 'Undo' }).click();
    await expect.poll(async () => (await s.select('SELECT next_date FROM recurring WHERE id = 2'))[0].next_date).toBe(now);
  });

  test('the recurring page lists them and the dialog changes one', async () => {
    const { page } = s;
    await s.go('Recurring', 'Books');
    await page.getByRole('heading', { name: 'Recurring transactions' }).waitFor();
    await page.getByRole('row', { name: /Internet.*Expense.*\$60\.00.*Every month on the.*Reminder/ }).click();
    const dialog = page.locator('dialog.recurring-dialog');
    await dialog.getByLabel('Name').fill('Internet and phone');
    await dialog.getByLabel('Ends').selectOption('after');
    await dialog.getByLabel('Times', { exact: true }).fill('3');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Saved “Internet and phone”.').waitFor();
    expect(await s.select('SELECT name, remaining FROM recurring WHERE id = 2')).toEqual([{ name: 'Internet and phone', remaining: 3 }]);

    await page.getByRole('button', { name: 'Actions for Internet and phone' }).click();
    await page.getByRole('menuitem', { name: 'Create' }).click();
    await page.getByRole('heading', { name: /^Expense/ }).waitFor();
    expect(await s.select('SELECT remaining FROM recurring WHERE id = 2')).toEqual([{ remaining: 2 }]);
  });
});
