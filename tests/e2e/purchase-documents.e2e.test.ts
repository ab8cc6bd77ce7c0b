import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, test } from 'vitest';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';
import { textPdf } from './textPdf';

// Filling a bill from a vendor's PDF and walking a CSV of bills, in browser
// mode: a browser can't drop files on the page, so the files are picked with
// "Attach file…" and read with Autofill, which takes the same path.
describe('purchase forms read documents', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};

  const file = (name: string, bytes: string | Buffer) => {
    const folder = join(s.app.home, 'Downloads');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, name), bytes);
    return join(folder, name);
  };
  const newBill = async () => {
    await s.page.getByRole('button', { name: 'New', exact: true }).click();
    await s.page.getByRole('menuitem', { name: /^Bill/ }).click();
    await s.page.getByRole('heading', { name: 'New bill' }).waitFor();
  };
  const attach = async (path: string) => {
    await s.page.getByRole('button', { name: 'Attach file…' }).click();
    const panel = s.page.getByRole('dialog', { name: 'Open' });
    await panel.getByLabel('Path').fill(path);
    await panel.getByRole('button', { name: 'OK' }).click();
    await s.page.getByRole('button', { name: 'Autofill' }).click();
  };

  test('a bill PDF fills what is blank, asks before replacing a typed number, and undoes', async () => {
    const { page } = s;
    await dismissWelcome(page);
    ids.acme = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write({ sql: "INSERT INTO payees (id, name, is_vendor, terms_days) VALUES ($1, 'Acme Supply', 1, 15)", params: [ids.acme] });
    const pdf = file('acme-bill.pdf', textPdf([['Acme Supply', 'Invoice # A-1042', 'Invoice Date: 03/05/2025', 'Due Date: 04/04/2025', 'Amount Due $86.20']]));

    await newBill();
    await page.getByText('Tip: drop a bill PDF, photo or CSV onto this window to fill this in automatically.').waitFor();
    await page.getByLabel('Bill no.').fill('123');
    await attach(pdf);
    await page.getByText('acme-bill.pdf:').waitFor();
    await page.getByText('filled vendor Acme Supply, bill date 03/05/2025, due date 04/04/2025, amount 86.20. Check before saving.').waitFor();
    await page.getByText('The document says bill no. A-1042; you entered 123.').waitFor();
    expect(await page.getByLabel('Bill no.').inputValue()).toBe('123');
    await expect.poll(() => page.getByLabel('Amount 1').inputValue()).toBe('86.20');
    expect(await page.getByLabel('Due date').inputValue()).toBe('04/04/2025');

    await page.getByRole('button', { name: 'Use A-1042' }).click();
    expect(await page.getByLabel('Bill no.').inputValue()).toBe('A-1042');
    await page.getByRole('button', { name: 'Undo fill' }).click();
    expect(await page.getByLabel('Bill no.').inputValue()).toBe('123');
    expect(await page.getByLabel('Amount 1').inputValue()).toBe('');

    // Read again and keep it this time.
    await page.getByRole('button', { name: 'Autofill' }).click();
    await page.getByRole('button', { name: 'Use A-1042' }).click();
    await page.getByLabel('Category 1').fill('Office');
    await page.getByRole('option', { name: /^Office/ }).first().click();
    await page.getByRole('button', { name: 'Save bill' }).click();
    await page.getByText('Saved bill from Acme Supply (86.20).').waitFor();
    // The first stored file says where attachments go.
    const notice = page.locator('dialog[open]', { hasText: 'Where attachments are saved' });
    await notice.getByRole('button', { name: 'OK' }).click();
    await notice.waitFor({ state: 'hidden' });
    expect(await s.select("SELECT t.reference, t.date, t.due_date, a.file_name FROM transactions t JOIN attachments a ON a.transaction_id = t.id WHERE t.kind = 'bill'")).toEqual([
      { reference: 'A-1042', date: '2025-03-05', due_date: '2025-04-04', file_name: 'acme-bill.pdf' },
    ]);
  });

  test('a CSV of three bills, one already here, is walked bill by bill and remembers a category', async () => {
    const { page } = s;
    ids.ola = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write({ sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Ola Paper', 1)", params: [ids.ola] });
    const csv = file(
      'bills.csv',
      [
        'Bill #,Vendor,Date,Due Date,Category,Description,Amount,Total',
        'O-7,Ola Paper,2025-04-01,2025-04-30,Paper,Copy paper,30.00,30.00',
        'A-1042,Acme Supply,2025-03-05,2025-04-04,Office Supplies,Pens,86.20,86.20',
        'O-8,Ola Paper,2025-04-09,,Paper,Card stock,12.50,12.50',
      ].join('\n'),
    );

    await newBill();
    await attach(csv);
    await page.getByText('Bill 1 of 2').waitFor();
    await page.getByText('in bills.csv · left out: 1 already here').waitFor();
    await page.getByText('Choose an account for the file\'s “Paper”. It\'ll be remembered for next time.').waitFor();
    expect(await page.getByLabel('Bill no.').inputValue()).toBe('O-7');
    await page.getByLabel('Category 1').fill('Office');
    await page.getByRole('option', { name: /^Office/ }).first().click();
    await page.getByRole('button', { name: 'Save bill' }).click();
    await page.getByText('Saved bill from Ola Paper (30.00).').waitFor();

    // The next bill takes the remembered account at once.
    await page.getByText('Bill 2 of 2').waitFor();
    expect(await page.getByLabel('Bill no.').inputValue()).toBe('O-8');
    await expect.poll(() => page.getByLabel('Amount 1').inputValue()).toBe('12.50');
    await expect(page.getByText(/Choose an account for the file/).count()).resolves.toBe(0);
    await page.getByRole('button', { name: 'Save bill' }).click();
    await page.getByText('Saved bill from Ola Paper (12.50).').waitFor();

    expect(
      await s.select("SELECT t.reference, t.due_date, a.file_name FROM transactions t LEFT JOIN attachments a ON a.transaction_id = t.id WHERE t.payee_id = $1 ORDER BY t.id", [ids.ola]),
    ).toEqual([
      { reference: 'O-7', due_date: '2025-04-30', file_name: 'bills.csv' },
      { reference: 'O-8', due_date: '2025-05-09', file_name: 'bills.csv' },
    ]);
    expect(await s.select("SELECT s.account_id FROM splits s JOIN transactions t ON t.id = s.transaction_id WHERE t.reference = 'O-8' AND s.amount > 0")).toEqual([
      { account_id: STARTER.officeSupplies },
    ]);
    expect(await s.select("SELECT value FROM settings WHERE key = 'bill_file_categories'")).toEqual([{ value: `{"paper":${STARTER.officeSupplies}}` }]);
  });

  test('an expense reads a receipt into payee, date, ref and amount', async () => {
    const { page } = s;
    const receipt = file('receipt.pdf', textPdf([['Corner Cafe', 'Receipt', 'Invoice: 7731', 'Date: 05/02/2025', 'Total 18.40']]));
    await page.getByRole('button', { name: 'New', exact: true }).click();
    await page.getByRole('menuitem', { name: /^Expense/ }).click();
    await page.getByRole('heading', { name: 'New expense' }).waitFor();
    await page.getByText('Tip: drop a receipt PDF or photo onto this window to fill this in.').waitFor();
    await attach(receipt);
    await page.getByText('filled payee Corner Cafe, date 05/02/2025, ref 7731, amount 18.40. Check before saving.').waitFor();
    expect(await page.getByLabel('Payee').inputValue()).toBe('Corner Cafe');
    expect(await page.getByLabel('Ref / check #').inputValue()).toBe('7731');
    await expect.poll(() => page.getByLabel('Amount 1').inputValue()).toBe('18.40');
  });
});
