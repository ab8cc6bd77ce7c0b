import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// The journal in Chromium: an entry that takes the balancing suggestion,
// shows when it is out of balance, posts with its number and a reversal,
// and the listing paged 25 at a time.
describe('journal', () => {
  const s = ledgerSession();

  test('an entry posts with its number and its reversal', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await s.go('Journal', 'Books');
    await page.getByRole('heading', { name: 'Journal', exact: true }).waitFor();
    const form = page.locator('form.journal-form');
    await form.getByLabel('Date').fill('03/04/2025');
    await form.getByLabel('Date').blur();
    await expect.poll(() => form.getByLabel('Journal no.').inputValue()).toBe('250304-1');

    const account = (line: number) => form.getByLabel(`Account, line ${line}`);
    await account(1).fill('Office Supplies');
    await page.getByRole('option', { name: 'Office Supplies' }).click();
    await form.getByLabel('Debit, line 1').fill('100');
    await form.getByLabel('Debit, line 1').blur();
    await expect.poll(() => form.getByLabel('Debit, line 1').inputValue()).toBe('100.00');
    await form.getByLabel('Credit, line 2').fill('90');
    await page.getByText('Out of balance by 10.00 (needs credit)').waitFor();
    await form.getByRole('button', { name: 'Post transaction' }).click();
    await page.getByText('Choose an account.').first().waitFor();

    // Clearing the second line's amount and choosing its account fills in
    // what balances the entry.
    await form.getByLabel('Credit, line 2').fill('');
    await account(2).fill("Owner's Equity");
    await page.getByRole('option', { name: "Owner's Equity" }).click();
    await expect.poll(() => form.getByLabel('Credit, line 2').inputValue()).toBe('100.00');
    await page.getByText('Balanced').waitFor();

    await form.getByLabel('Memo', { exact: true }).fill('Supplies from home');
    await form.getByRole('switch', { name: 'Reverse it on' }).click();
    await form.getByRole('button', { name: 'Post transaction' }).click();
    const posted = form.locator('.form-message.ok');
    await posted.waitFor();
    const [entry, reversal] = (await s.select(
      "SELECT id, date, reference, memo FROM transactions WHERE kind = 'journal' ORDER BY id",
    )) as { id: number; date: string; reference: string; memo: string }[];
    expect(await posted.textContent()).toBe(`Posted transaction #${entry.id}, and #${reversal.id} reversing it on 03/05/2025.`);
    expect(entry).toMatchObject({ date: '2025-03-04', reference: '250304-1', memo: 'Supplies from home' });
    expect(reversal).toMatchObject({ date: '2025-03-05', reference: '250304-1R', memo: `Reverses #${entry.id}: Supplies from home` });
    expect(await s.select('SELECT account_id, amount FROM splits WHERE transaction_id = $1 ORDER BY id', [reversal.id])).toEqual([
      { account_id: STARTER.officeSupplies, amount: -10000 },
      { account_id: expect.any(Number), amount: 10000 },
    ]);
    // The form starts afresh on the same day with the next number.
    await expect.poll(() => form.getByLabel('Journal no.').inputValue()).toBe('250304-2');
    await page.locator('tbody.journal-entry').first().waitFor();
    await saveScreenshot(page, 'journal');
  });

  test('the listing pages 25 entries at a time and opens other kinds in their own form', async () => {
    const { page } = s;
    for (let i = 0; i < 30; i++) {
      await s.save({ date: `2025-01-${String(1 + (i % 28)).padStart(2, '0')}`, reference: `J${i}`, splits: [{ accountId: 17, amount: 100 + i }, { accountId: 11, amount: -100 - i }] });
    }
    const vendor = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write({ sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Vern Supply', 1)", params: [vendor] });
    const bill = await s.save({
      kind: 'bill', date: '2025-06-01', reference: 'B-1', payeeId: vendor, splits: [{ accountId: STARTER.payable, amount: -5000 }, { accountId: 17, amount: 5000 }],
    });
    await page.getByRole('switch', { name: /Show all transactions/ }).click();
    await page.getByText('Page 1 of 2 · 33 transactions').waitFor();
    await page.getByRole('button', { name: 'Older →' }).click();
    await page.getByText('Page 2 of 2 · 33 transactions').waitFor();
    await page.locator('.journal-listing[aria-busy="false"]').waitFor();
    expect(await page.locator('tbody.journal-entry').count()).toBe(8);
    await page.getByRole('button', { name: '← Newer' }).click();
    await page.getByText('Page 1 of 2 · 33 transactions').waitFor();
    await page.locator('tbody.journal-entry', { hasText: 'B-1' }).click();
    await page.getByRole('heading', { name: 'Bill B-1' }).waitFor();
    expect(bill).toBeGreaterThan(0);
  });

  test('editing an entry: delete refused in the closed period, then reversed', async () => {
    const { page } = s;
    const id = await s.save({ date: '2024-12-15', reference: 'OLD', memo: 'old', splits: [{ accountId: 17, amount: 700 }, { accountId: 11, amount: -700 }] });
    await s.write({ sql: "INSERT INTO settings (key, value) VALUES ('closing_date', '2024-12-31')" });
    await s.go('Journal', 'Books');
    await page.getByRole('switch', { name: /Show all transactions/ }).waitFor();
    const listed = page.locator('tbody.journal-entry', { hasText: 'OLD' });
    await page.getByRole('button', { name: 'Older →' }).click();
    await page.getByText(/^Page 2 of 2/).waitFor();
    await page.locator('.journal-listing[aria-busy="false"]').waitFor();
    await listed.click();
    await page.getByText(`Editing transaction #${id}`).waitFor();
    await page.getByRole('button', { name: 'Delete…' }).click();
    await page.getByRole('button', { name: 'Delete transaction' }).click();
    await page.getByText(/The books are closed through 12\/31\/2024/).waitFor();
    await page.getByRole('button', { name: 'Reverse on 12/16/2024' }).click();
    await page.getByText(/The books are closed through 12\/31\/2024/).waitFor();
    await s.write({ sql: "DELETE FROM settings WHERE key = 'closing_date'" });
    await page.getByRole('button', { name: 'Reverse on 12/16/2024' }).click();
    await page.getByText(new RegExp(`reversing #${id} on 12/16/2024\\.`)).waitFor();
  });

  test('an entry whose reversal is refused is not posted either, and posts once without it', async () => {
    const { page } = s;
    await s.write({ sql: "INSERT INTO settings (key, value) VALUES ('closing_date', '2025-06-30') ON CONFLICT (key) DO UPDATE SET value = excluded.value" });
    const form = page.locator('form.journal-form');
    await form.getByLabel('Date').fill('07/01/2025');
    await form.getByLabel('Date').blur();
    await form.getByLabel('Account, line 1').fill('Office Supplies');
    await page.getByRole('option', { name: 'Office Supplies' }).click();
    await form.getByLabel('Debit, line 1').fill('40');
    await form.getByLabel('Account, line 2').fill("Owner's Equity");
    await page.getByRole('option', { name: "Owner's Equity" }).click();
    await form.getByRole('switch', { name: 'Reverse it on' }).click();
    await form.getByLabel('Reverse on').fill('06/15/2025');
    await form.getByLabel('Reverse on').blur();
    await form.getByRole('button', { name: 'Post transaction' }).click();
    const message = form.locator('.form-message.error');
    await message.waitFor();
    // The entry and its reversal are one write: the refusal of the second
    // leaves nothing of the first, and the form keeps what was typed.
    expect(await message.textContent()).toBe(
      'The books are closed through 06/30/2025. To change anything dated on or before then, move the closing date in Company settings first.',
    );
    expect(await s.select("SELECT id FROM transactions WHERE date = '2025-07-01'")).toHaveLength(0);
    expect(await form.getByLabel('Debit, line 1').inputValue()).toBe('40.00');

    await form.getByRole('switch', { name: 'Reverse it on' }).click();
    await form.getByRole('button', { name: 'Post transaction' }).click();
    await form.locator('.form-message:not(.error)').waitFor();
    const posted = await s.select("SELECT id FROM transactions WHERE date = '2025-07-01'");
    expect(posted).toHaveLength(1);
    expect(await form.locator('.form-message').textContent()).toBe(`Posted transaction #${posted[0].id}.`);
    await expect.poll(() => form.getByLabel('Debit, line 1').inputValue()).toBe('');
    await s.write({ sql: "DELETE FROM settings WHERE key = 'closing_date'" });
  });
});
