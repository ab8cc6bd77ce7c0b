import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// The payment, transfer and refund forms and the void record in Chromium.
describe('transaction forms', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};

  const newForm = async (label: string) => {
    await s.page.getByRole('button', { name: 'New', exact: true }).click();
    await s.page.getByRole('menuitem', { name: new RegExp(`^${label}`) }).click();
  };
  const choose = async (field: string, option: string) => {
    await s.page.getByLabel(field, { exact: true }).fill(option);
    await s.page.getByRole('option', { name: new RegExp(`^${option}`) }).first().click();
  };

  test('a payment of 500.00 applied 300.00 keeps 200.00 as credit', async () => {
    const { page } = s;
    await dismissWelcome(page);
    for (const name of ['checking', 'savings', 'ann', 'vern']) ids[name] = (await s.ok('new_row_id', { table: name.length > 5 ? 'accounts' : 'payees' })) as number;
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [ids.checking] },
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1010', 'Savings', 'asset', 'bank', 'savings')", params: [ids.savings] },
      { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Ann Lee', 1)", params: [ids.ann] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Vern Supply', 1)", params: [ids.vern] },
    );
    ids.invoice = await s.save({
      kind: 'invoice', date: '2025-03-01', reference: '1001', payeeId: ids.ann,
      splits: [{ accountId: STARTER.receivable, amount: 40000 }, { accountId: STARTER.sales, amount: -40000 }],
    });

    await newForm('Receive payment');
    await page.getByRole('heading', { name: 'Receive payment' }).waitFor();
    await choose('Customer', 'Ann Lee');
    await page.getByRole('cell', { name: '1001', exact: true }).waitFor();
    await page.getByLabel('Payment on invoice 1001').fill('300');
    await page.getByLabel('Amount received').fill('500.00');
    await page.getByText('Kept as credit').waitFor();
    await saveScreenshot(page, 'receive-payment');
    await page.getByRole('button', { name: 'Save payment' }).click();
    await page.getByText('Received 500.00 from Ann Lee; 200.00 is kept as their credit.').waitFor();

    const [payment] = (await s.select("SELECT id FROM transactions WHERE kind = 'payment'")) as { id: number }[];
    expect(await s.select('SELECT account_id, amount FROM splits WHERE transaction_id = $1 ORDER BY id', [payment.id])).toEqual([
      { account_id: ids.checking, amount: 50000 },
      { account_id: STARTER.receivable, amount: -50000 },
    ]);
    expect(await s.select('SELECT invoice_id, amount FROM payment_applications WHERE payment_id = $1', [payment.id])).toEqual([
      { invoice_id: ids.invoice, amount: 30000 },
    ]);
    ids.payment = payment.id;
  });

  test('a transfer to the same account is refused; another saves and makes way for the next', async () => {
    const { page } = s;
    await newForm('Transfer');
    await page.getByRole('heading', { name: 'New transfer' }).waitFor();
    await choose('From account', 'Checking');
    await choose('To account', 'Checking');
    await page.getByLabel('Amount').fill('75');
    await page.getByRole('button', { name: 'Save transfer' }).click();
    await page.getByText('Choose two different accounts.').waitFor();
    await choose('To account', 'Savings');
    await page.getByRole('button', { name: 'More ways to save' }).click();
    await page.getByRole('menuitem', { name: 'Save and new' }).click();
    await page.getByText(/^Saved transfer #\d+\.$/).waitFor();
    // The accounts stay for the next transfer; amount and memo start empty.
    await expect.poll(() => page.getByLabel('Amount').inputValue()).toBe('');
    await expect.poll(() => page.getByLabel('From account', { exact: true }).inputValue()).toBe('Checking');
    await page.getByRole('button', { name: 'Save and new' }).waitFor();
    expect(await s.select("SELECT s.account_id, s.amount FROM splits s JOIN transactions t ON t.id = s.transaction_id WHERE t.kind = 'transfer' ORDER BY s.id")).toEqual([
      { account_id: ids.checking, amount: -7500 },
      { account_id: ids.savings, amount: 7500 },
    ]);
  });

  test('a refund pays out the credit kept from the payment', async () => {
    const { page } = s;
    await page.getByRole('button', { name: 'Close' }).click();
    await newForm('Refund to customer');
    await page.getByRole('heading', { name: 'Refund to customer' }).waitFor();
    await choose('Customer', 'Ann Lee');
    await page.getByLabel('Refund Payment').check();
    await expect.poll(() => page.getByLabel('Refund amount Payment').inputValue()).toBe('200.00');
    await page.getByRole('button', { name: 'Save refund' }).click();
    await page.getByText('Saved a 200.00 refund to Ann Lee.').waitFor();
    const [refund] = (await s.select("SELECT id FROM transactions WHERE kind = 'refund'")) as { id: number }[];
    expect(await s.select('SELECT payment_id, invoice_id, amount FROM payment_applications WHERE payment_id = $1', [refund.id])).toEqual([
      { payment_id: refund.id, invoice_id: ids.payment, amount: 20000 },
    ]);
  });

  test('a voided check opens as its void record, and can be deleted', async () => {
    const { page } = s;
    const check = await s.save({
      kind: 'expense', date: '2025-03-10', reference: '1042', payeeId: ids.vern,
      splits: [{ accountId: ids.checking, amount: -2500 }, { accountId: STARTER.officeSupplies, amount: 2500 }],
    });
    await s.ok('void_transaction', { id: check, reason: 'Lost in the mail' });
    // From its account's register, where the check's number still shows.
    await s.go('Chart of Accounts', 'Books');
    await page.getByRole('row', { name: /^1000 Checking/ }).click();
    await page.getByRole('heading', { name: 'Checking' }).waitFor();
    await page.getByRole('row', { name: /1042.*VOID/ }).click();
    await page.getByRole('heading', { name: 'Void expense 1042' }).waitFor();
    await page.getByText('VOID', { exact: true }).waitFor();
    await page.getByText('25.00 from Checking').waitFor();
    await page.getByText(/: Lost in the mail$/).waitFor();
    await saveScreenshot(page, 'void-record');
    await page.getByRole('button', { name: 'Delete…' }).click();
    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    await page.getByText('Deleted the void expense.').waitFor();
    expect(await s.select('SELECT COUNT(*) AS n FROM transactions WHERE id = $1', [check])).toEqual([{ n: 0 }]);
  });

  test('a vendor refund takes back what a vendor credit left open', async () => {
    const { page } = s;
    await s.save({
      kind: 'vendor_credit', date: '2025-03-12', reference: 'VC-7', payeeId: ids.vern,
      splits: [{ accountId: STARTER.payable, amount: 6000 }, { accountId: STARTER.officeSupplies, amount: -6000 }],
    });
    await newForm('Refund from vendor');
    await page.getByRole('heading', { name: 'Refund from vendor' }).waitFor();
    await choose('Vendor', 'Vern Supply');
    await page.getByLabel('Refund VC-7').check();
    await expect.poll(() => page.getByLabel('Refund amount VC-7').inputValue()).toBe('60.00');
    await page.getByRole('button', { name: 'Save vendor refund' }).click();
    await page.getByText('Saved a 60.00 vendor refund from Vern Supply.').waitFor();
    const [refund] = (await s.select("SELECT id FROM transactions WHERE kind = 'vendor_refund'")) as { id: number }[];
    expect(await s.select('SELECT account_id, amount FROM splits WHERE transaction_id = $1 ORDER BY amount', [refund.id])).toEqual([
      { account_id: STARTER.payable, amount: -6000 },
      { account_id: ids.checking, amount: 6000 },
    ]);
  });

  test('an invoice opens on its form from the journal, with its history', async () => {
    const { page } = s;
    await s.go('Journal', 'Books');
    await page.getByRole('switch', { name: /Show all transactions/ }).click();
    await page.locator('tbody.journal-entry', { hasText: 'Invoice' }).first().click();
    await page.getByRole('heading', { name: 'Invoice 1001' }).waitFor();
    await expect.poll(() => page.getByLabel('Invoice #').inputValue()).toBe('1001');
    await page.getByRole('button', { name: 'History' }).click();
    await page.getByRole('heading', { name: 'History: Invoice 1001' }).waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Cancel', exact: true }).click();
    await page.getByRole('heading', { name: 'Journal', exact: true, level: 1 }).waitFor();
  });
});
