import { describe, expect, test } from 'vitest';
import { dismissWelcome, ledgerSession } from './ledgerSession';

// The books check in Chromium: an unbalanced entry put in by SQL raises the
// banner, and Settings → Books lists it as the one thing to fix.
describe('books check', () => {
  const s = ledgerSession();

  test('an unbalanced entry raises the banner and "1 thing to fix"', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await s.write(
      { sql: "INSERT INTO transactions (id, kind, date, reference) VALUES (9000, 'journal', '2025-04-01', 'BAD')" },
      { sql: 'INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (9000, 9000, 17, 1000), (9001, 9000, 11, -900)' },
    );
    // The check runs once per start of the frame.
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await page.getByText('Check my books found 1 thing to fix.').waitFor();
    await page.getByRole('button', { name: 'Review', exact: true }).click();
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
    await page.getByRole('button', { name: 'Check now' }).click();
    await page.getByText('1 thing to fix. Open each one to correct it.').waitFor();
    await page.getByText('Debits and credits are 1.00 apart.').waitFor();
    expect(await page.getByRole('button', { name: 'Journal entry BAD · 04/01/2025' }).count()).toBe(1);
    await page.getByRole('button', { name: 'Journal entry BAD · 04/01/2025' }).click();
    await page.getByText('Editing transaction #9000').waitFor();
  });

  test('the tracking section names categories and adds options', async () => {
    const { page } = s;
    await page.locator('button[title="Switch company or open settings"]').click();
    await page.getByRole('menuitem', { name: 'Company settings…' }).click();
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
    await page.getByRole('button', { name: /^Tracking/ }).click();
    const first = page.getByRole('region', { name: 'First category' });
    await first.getByLabel('Name').fill('Location');
    await first.getByRole('button', { name: 'Add category' }).click();
    await page.getByText('Saved the Location category.').waitFor();
    await first.getByLabel('New location').fill('Downtown');
    await first.getByRole('button', { name: 'Add' }).click();
    await first.getByRole('cell', { name: 'Downtown' }).waitFor();
    await first.getByLabel('New location').fill('Downtown');
    await first.getByRole('button', { name: 'Add' }).click();
    await first.getByText("There's already an option with that name.").waitFor();
    expect(await s.select('SELECT name FROM tracking_options')).toEqual([{ name: 'Downtown' }]);
  });
});
