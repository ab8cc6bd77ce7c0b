import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, test } from 'vitest';
import { pictographTexts, saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';
import { textPdf } from './textPdf';

// Reconciling in Chromium as a new user would: a checking account opened from
// its register, a statement PDF attached and read, a line ticked until the
// difference is 0.00, finished with the statement kept; a second statement
// left half done and found again after leaving; a card reconciled by the
// amount owed; the newest reconciliation undone.
describe('reconcile page', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};
  const difference = () => s.page.locator('.reconcile-summary .difference dd').first().textContent();

  test('a statement read from its PDF and one ticked line finish a first reconciliation at 0.00', async () => {
    const { page, app } = s;
    await dismissWelcome(page);
    for (const name of ['checking', 'card']) ids[name] = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, account_last4) VALUES ($1, '1000', 'Business Checking', 'asset', 'bank', '1234')", params: [ids.checking] },
      { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '2100', 'Visa', 'liability', 'credit_card')", params: [ids.card] },
    );
    // The bank's line for the first deposit, added in Banking: the bank showed it.
    await s.ok('import_bank_lines', {
      accountId: ids.checking,
      fileName: 'March.ofx',
      lines: [{ date: '2025-03-06', amount: 100000, description: 'DEPOSIT', externalId: 'ofx:d1' }],
    });
    const [{ id: bankLine }] = await s.select("SELECT id FROM bank_lines WHERE external_id = 'ofx:d1'");
    const move = (kind: string, date: string, amount: number, extra: Record<string, unknown> = {}) =>
      s.save({ kind, date, splits: [{ accountId: ids.checking, amount }, { accountId: amount > 0 ? STARTER.sales : STARTER.officeSupplies, amount: -amount }], ...extra });
    await move('deposit', '2025-03-05', 100000, { bankLineId: bankLine });
    await move('expense', '2025-03-10', -25000, { reference: '101' });
    await move('expense', '2025-03-20', -10000, { memo: 'Paper' });
    await move('deposit', '2025-04-02', 5000);

    await s.go('Chart of Accounts', 'Books');
    await page.getByRole('row', { name: /^1000 Business Checking/ }).click();
    await page.getByRole('button', { name: 'Reconcile', exact: true }).click();
    await page.getByRole('heading', { name: 'Reconcile: Business Checking' }).waitFor();
    await page.getByText('None yet.').waitFor();

    await page.getByLabel('Statement ending date').fill('03/31/2025');
    await page.getByLabel('Statement ending date').press('Tab');
    await page.getByText('1 uncleared transaction is dated after the statement and not shown.').waitFor();
    await page.getByText('Checked 1 the bank showed by 03/31/2025.').waitFor();
    expect(await page.getByRole('checkbox', { name: /^Cleared: 03\/05\/2025/ }).isChecked()).toBe(true);

    const downloads = join(app.home, 'Downloads');
    mkdirSync(downloads, { recursive: true });
    const statement = join(downloads, 'March statement.pdf');
    writeFileSync(
      statement,
      textPdf([['Account XXXX1234', 'Statement period 03/01/2025 to 03/31/2025', 'Previous Balance    $0.00', 'Ending Balance    $900.00']], 16),
    );
    expect(await pictographTexts(page)).toEqual([]);
    await page.getByRole('button', { name: 'Attach statement…' }).locator('svg.inline-icon').waitFor();
    await saveScreenshot(page, 'reconcile-attach');
    await page.getByRole('button', { name: 'Attach statement…' }).click();
    const panel = page.getByRole('dialog', { name: 'Open' });
    await panel.getByLabel('Path').fill(statement);
    await panel.getByRole('button', { name: 'OK' }).click();
    await page.locator('.statement-name', { hasText: 'March statement.pdf' }).locator('svg.inline-icon').waitFor();
    await page.getByText('Read account ••1234, ending 03/31/2025, balance 900.00. Check them against the statement.').waitFor({ timeout: 120_000 });
    expect(await page.getByLabel('Statement ending balance').inputValue()).toBe('900.00');
    expect(await difference()).toBe('(100.00)');
    expect(await page.getByRole('button', { name: 'Finish reconciliation' }).isDisabled()).toBe(true);

    await page.getByRole('checkbox', { name: /^Cleared: 03\/20\/2025 Paper 100\.00/ }).check();
    await expect.poll(difference).toBe('0.00');
    await saveScreenshot(page, 'reconcile');
    await page.getByRole('button', { name: 'Finish reconciliation' }).click();
    await page.getByText('Reconciled Business Checking through 03/31/2025. The statement is kept with it.').waitFor();
    // The company's first stored file says where attachments go.
    await page.locator('dialog[open]', { hasText: 'Where attachments are saved' }).getByRole('button', { name: 'OK' }).click();

    const [done] = await s.select('SELECT id, statement_date, statement_balance, statement_file_name FROM reconciliations');
    expect(done).toMatchObject({ statement_date: '2025-03-31', statement_balance: 90000, statement_file_name: 'March statement.pdf' });
    expect(await s.select('SELECT amount FROM splits WHERE reconciliation_id = $1 ORDER BY amount', [done.id])).toEqual([{ amount: -10000 }, { amount: 100000 }]);
    expect(await s.select('SELECT COUNT(*) AS n FROM reconcile_drafts')).toEqual([{ n: 0 }]);
    const past = page.getByRole('region', { name: 'Past reconciliations' });
    await past.getByRole('row', { name: /03\/31\/2025\s*900\.00\s*2/ }).waitFor();
    await past.getByRole('button', { name: 'View', exact: true }).locator('svg.inline-icon').waitFor();
    expect(await pictographTexts(page)).toEqual([]);
    await page.getByText('Statement of 03/31/2025').waitFor();
    await saveScreenshot(page, 'reconcile-past');
  }, 240_000);

  test('a second statement left half done comes back as it was', async () => {
    const { page } = s;
    await page.getByLabel('Statement ending date').fill('04/30/2025');
    await page.getByLabel('Statement ending date').press('Tab');
    await page.getByRole('checkbox', { name: /^Cleared: 04\/02\/2025/ }).check();
    await page.getByLabel('Statement ending balance').fill('950.00');
    await expect.poll(difference).toBe('0.00');
    await expect.poll(async () => (await s.select('SELECT COUNT(*) AS n FROM reconcile_drafts'))[0].n).toBe(1);

    await s.go('Chart of Accounts', 'Books');
    await page.getByRole('row', { name: /^1000 Business Checking/ }).click();
    await page.getByRole('button', { name: 'Reconcile', exact: true }).click();
    await page.getByRole('heading', { name: 'Reconcile: Business Checking' }).waitFor();
    await expect.poll(() => page.getByLabel('Statement ending date').inputValue()).toBe('04/30/2025');
    expect(await page.getByLabel('Statement ending balance').inputValue()).toBe('950.00');
    expect(await page.getByRole('checkbox', { name: /^Cleared: 04\/02\/2025/ }).isChecked()).toBe(true);
    expect(await page.getByRole('checkbox', { name: /^Cleared: 03\/10\/2025/ }).isChecked()).toBe(false);

    // Unticking everything and clearing the balance still keeps the date
    // the user chose.
    await page.getByRole('checkbox', { name: /^Cleared: 04\/02\/2025/ }).uncheck();
    await page.getByLabel('Statement ending balance').fill('');
    await expect.poll(async () => (await s.select('SELECT data FROM reconcile_drafts'))[0]?.data).toMatch(/"checked":\[\],.*"endingText":""|"endingText":"".*"checked":\[\]/);
  });

  test('a card is reconciled by the amount owed; undoing the newest one uncleared its lines', async () => {
    const { page } = s;
    await s.save({ kind: 'expense', date: '2025-03-12', splits: [{ accountId: ids.card, amount: -50000 }, { accountId: STARTER.officeSupplies, amount: 50000 }] });
    await page.getByLabel('Account', { exact: true }).selectOption({ label: 'Visa' });
    await page.getByRole('heading', { name: 'Reconcile: Visa' }).waitFor();
    expect(await page.getByLabel('Statement ending balance').getAttribute('placeholder')).toBe('Amount owed');
    await page.getByRole('columnheader', { name: 'Charge' }).waitFor();
    await page.getByLabel('Statement ending date').fill('03/31/2025');
    await page.getByLabel('Statement ending date').press('Tab');
    await page.getByLabel('Statement ending balance').fill('500.00');
    await page.getByRole('checkbox', { name: 'Check all' }).check();
    await expect.poll(difference).toBe('0.00');
    await page.getByRole('button', { name: 'Finish reconciliation' }).click();
    await page.getByText('Reconciled Visa through 03/31/2025.').waitFor();
    expect(await s.select('SELECT statement_balance FROM reconciliations WHERE account_id = $1', [ids.card])).toEqual([{ statement_balance: -50000 }]);
    await page.getByRole('region', { name: 'Past reconciliations' }).getByRole('row', { name: /03\/31\/2025\s*500\.00\s*1/ }).waitFor();

    await page.getByRole('button', { name: 'Undo last' }).click();
    await page.getByRole('dialog').getByText('Its transactions become uncleared again, so they can be edited and reconciled again.').waitFor();
    await page.getByRole('dialog').getByRole('button', { name: 'Undo reconciliation' }).click();
    await page.getByText('Undid the last reconciliation. Its lines are uncleared again.').waitFor();
    await page.getByRole('region', { name: 'Past reconciliations' }).getByText('None yet.').waitFor();
    expect(await s.select('SELECT COUNT(*) AS n FROM reconciliations WHERE account_id = $1', [ids.card])).toEqual([{ n: 0 }]);
    expect(await s.select('SELECT COUNT(*) AS n FROM splits WHERE account_id = $1 AND reconciliation_id IS NOT NULL', [ids.card])).toEqual([{ n: 0 }]);
  });
});
