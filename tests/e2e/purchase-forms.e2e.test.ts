import { existsSync } from 'node:fs';
import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// The purchase forms walked as a new user would: paying bills of two
// vendors by check, printing queued checks and answering that one failed,
// and changing an expense to a bill both ways.
describe('purchase forms', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};

  const newForm = async (label: string) => {
    await s.page.getByRole('button', { name: 'New', exact: true }).click();
    await s.page.getByRole('menuitem', { name: new RegExp(`^${label}`) }).click();
  };
  const bill = (vendor: number, reference: string, cents: number) =>
    s.save({
      kind: 'bill', date: '2025-03-01', dueDate: '2025-03-31', reference, payeeId: vendor,
      splits: [{ accountId: STARTER.payable, amount: -cents }, { accountId: STARTER.officeSupplies, amount: cents }],
    });

  test('three bills of two vendors paid by check from 1001 save two payments, 1001 and 1002', async () => {
    const { page } = s;
    await dismissWelcome(page);
    for (const name of ['checking', 'vern', 'ola']) ids[name] = (await s.ok('new_row_id', { table: name === 'checking' ? 'accounts' : 'payees' })) as number;
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [ids.checking] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Vern Supply', 1)", params: [ids.vern] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Ola Paper', 1)", params: [ids.ola] },
    );
    ids.b1 = await bill(ids.vern, 'V-1', 10000);
    ids.b2 = await bill(ids.vern, 'V-2', 2500);
    ids.b3 = await bill(ids.ola, 'O-1', 4000);

    await newForm('Pay bills');
    await page.getByRole('heading', { name: 'Pay bills' }).waitFor();
    await page.getByLabel('Pay all bills in full').check();
    const printLater = page.getByLabel('Print later');
    if (await printLater.isChecked()) await printLater.uncheck();
    await page.getByLabel('Check # / reference').fill('1001');
    await page.getByText('Saves 2 payments, one per vendor: checks 1001–1002.').waitFor();
    await saveScreenshot(page, 'pay-bills');
    await page.getByRole('button', { name: 'Save payment' }).click();
    await page.getByText('Paid Vern Supply 125.00, Ola Paper 40.00.').waitFor();

    expect(await s.select("SELECT payee_id, reference FROM transactions WHERE kind = 'bill_payment' ORDER BY id")).toEqual([
      { payee_id: ids.vern, reference: '1001' },
      { payee_id: ids.ola, reference: '1002' },
    ]);
    expect(await s.select('SELECT invoice_id, amount FROM payment_applications ORDER BY invoice_id')).toEqual([
      { invoice_id: ids.b1, amount: 10000 },
      { invoice_id: ids.b2, amount: 2500 },
      { invoice_id: ids.b3, amount: 4000 },
    ]);
  });

  test('printing three checks from 1001 when the second failed numbers only the first', async () => {
    const { page } = s;
    for (const [name, cents] of [['e1', 1100], ['e2', 2200], ['e3', 3300]] as const) {
      await newForm('Expense');
      await page.getByRole('heading', { name: 'New expense' }).waitFor();
      await page.getByLabel('Payee').fill('Vern Supply');
      if (name === 'e1') {
        await page.getByLabel('Category 1').fill('Office');
        await page.getByRole('option', { name: /^Office/ }).first().click();
      } else {
        // The payee's last expense gives the category.
        await page.getByText('Category filled in: Office Supplies: used on your last expense with Vern Supply').waitFor();
      }
      await page.getByLabel('Amount 1').fill(String(cents / 100));
      const printLater = page.getByLabel('Print later');
      if (!(await printLater.isChecked())) await printLater.check();
      await page.getByRole('button', { name: 'Save expense' }).click();
      await page.getByText(/^Saved expense #\d+\. Print it from Bills → Print checks\.$/).waitFor();
      ids[name] = Number((await s.select("SELECT MAX(id) AS id FROM transactions WHERE kind = 'expense'"))[0].id);
    }
    expect(await s.select('SELECT COUNT(*) AS n FROM checks_to_print')).toEqual([{ n: 3 }]);

    await s.go('Expenses', 'Purchases');
    await page.getByText('3 checks are waiting to print ($66.00).').waitFor();
    await page.getByRole('button', { name: 'Print checks' }).click();
    await expect.poll(() => page.getByLabel('First check number').inputValue()).toBe('1003');
    await page.getByLabel('First check number').fill('1001');
    await page.getByRole('button', { name: 'Print 3 checks' }).click();
    await page.getByText('Did all 3 checks (1001–1003) print correctly?').waitFor();
    await page.getByLabel("If not, the first check that didn't print right").selectOption({ label: '1002 · Vern Supply' });
    await page.getByRole('button', { name: 'Number only those before it' }).click();
    await page.getByText('Printed 1 check (1001). 2 checks still wait to print.').waitFor();
    expect(await s.select(`SELECT id, reference FROM transactions WHERE id IN (${ids.e1}, ${ids.e2}, ${ids.e3}) ORDER BY id`)).toEqual([
      { id: ids.e1, reference: '1001' },
      { id: ids.e2, reference: null },
      { id: ids.e3, reference: null },
    ]);
    expect(await s.select('SELECT transaction_id FROM checks_to_print ORDER BY transaction_id')).toEqual([
      { transaction_id: ids.e2 },
      { transaction_id: ids.e3 },
    ]);
  });

  test('Change to bill: not paid yet owes the vendor; paid records the payment too', async () => {
    const { page } = s;
    for (const [name, amount, paid] of [['e2', '22.00', false], ['e3', '33.00', true]] as const) {
      // A saved expense is found in the recent list under a new one.
      await newForm('Expense');
      await page.locator('tr[title="Open"]', { hasText: amount }).first().click();
      await page.getByRole('heading', { name: `Expense #${ids[name]}` }).waitFor();
      await page.getByRole('button', { name: 'More ways to save' }).click();
      await page.getByRole('menuitem', { name: 'Change to bill…' }).click();
      await page.getByText(`Vern Supply · ${amount}. The lines, attachments and history stay with the bill.`).waitFor();
      if (paid) {
        await page.getByLabel('Yes: record the payment too').check();
        await page.getByLabel('Check #', { exact: true }).fill('2001');
      }
      await page.locator('.change-to-bill-dialog').getByRole('button', { name: 'Change to bill' }).click();
      await page
        .getByText(
          paid
            ? `Changed expense #${ids[name]} to a bill from Vern Supply, paid ${amount}.`
            : `Changed expense #${ids[name]} to a bill from Vern Supply. Pay it from Pay bills.`,
        )
        .waitFor();
    }
    expect(await s.select(`SELECT id, kind FROM transactions WHERE id IN (${ids.e2}, ${ids.e3}) ORDER BY id`)).toEqual([
      { id: ids.e2, kind: 'bill' },
      { id: ids.e3, kind: 'bill' },
    ]);
    expect(await s.select('SELECT s.account_id, s.amount FROM splits s WHERE s.transaction_id = $1 ORDER BY s.id', [ids.e2])).toEqual([
      { account_id: STARTER.payable, amount: -2200 },
      { account_id: STARTER.officeSupplies, amount: 2200 },
    ]);
    const [payment] = await s.select("SELECT id, reference FROM transactions WHERE kind = 'bill_payment' AND reference = '2001'");
    expect(await s.select('SELECT invoice_id, amount FROM payment_applications WHERE payment_id = $1', [payment.id])).toEqual([
      { invoice_id: ids.e3, amount: 3300 },
    ]);
  });

  test('a purchase order of 10 × 5.00 billed 4 is partly billed and its next bill proposes 6', async () => {
    const { page } = s;
    await newForm('Purchase order');
    await page.getByRole('heading', { name: 'New purchase order' }).waitFor();
    await page.getByLabel('Vendor', { exact: true }).fill('Ola Paper');
    await page.getByRole('option', { name: /^Ola Paper/ }).first().click();
    await page.getByLabel('Description 1').fill('Paper boxes');
    await page.getByLabel('Account 1').fill('Office');
    await page.getByRole('option', { name: /^Office/ }).first().click();
    await page.getByLabel('Qty 1').fill('10');
    await page.getByLabel('Unit cost 1').fill('5');
    await page.getByRole('button', { name: 'Save purchase order' }).click();
    await page.getByText(/^Added purchase order \d+\.$/).waitFor();

    const createBill = async () => {
      await page.getByRole('button', { name: /^More for PO / }).click();
      await page.getByRole('menuitem', { name: 'Create bill' }).click();
      await page.getByRole('heading', { name: 'Bill from a purchase order' }).waitFor();
    };
    await createBill();
    await expect.poll(() => page.getByLabel('Bill now Paper boxes').inputValue()).toBe('10');
    await page.getByLabel('Bill now Paper boxes').fill('4');
    await page.getByRole('button', { name: 'Add to bill' }).click();
    await expect.poll(() => page.getByLabel('Amount 1').inputValue()).toBe('20.00');
    await page.getByRole('button', { name: 'Save bill' }).click();
    await page.getByText('Saved bill from Ola Paper (20.00).').waitFor();

    await s.go('Purchase orders', 'Purchases');
    await page.getByText('Partly billed').waitFor();
    await page.getByText('30.00 on order, not billed yet.').waitFor();
    await createBill();
    await expect.poll(() => page.getByLabel('Bill now Paper boxes').inputValue()).toBe('6');
    await page.locator('.po-to-bill-dialog').getByRole('button', { name: 'Cancel' }).click();
  });

  test('with inventory on, a purchase order keeps stock in Item details on the inventory account and other costs under categories', async () => {
    const { page } = s;
    for (const name of ['stock', 'widget', 'service']) ids[name] = (await s.ok('new_row_id', { table: name === 'stock' ? 'accounts' : 'products' })) as number;
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, detail) VALUES ($1, '1300', 'Stock on hand', 'asset', 'inventory')", params: [ids.stock] },
      { sql: "INSERT INTO products (id, name, kind, cost, cost_account_id) VALUES ($1, 'Widget', 'product', 250, $2)", params: [ids.widget, STARTER.officeSupplies] },
      { sql: "INSERT INTO products (id, name, kind) VALUES ($1, 'Delivery', 'service')", params: [ids.service] },
      { sql: "INSERT INTO settings (key, value) VALUES ('inventory', '1') ON CONFLICT (key) DO UPDATE SET value = '1'" },
    );
    await newForm('Purchase order');
    await page.getByRole('heading', { name: 'New purchase order' }).waitFor();
    await page.getByLabel('Vendor', { exact: true }).fill('Ola Paper');
    await page.getByRole('option', { name: /^Ola Paper/ }).first().click();
    // The category section holds the first line; opening Item details starts an item.
    await page.getByRole('button', { name: /Item details/ }).click();
    await page.getByLabel('Item 2').fill('Wid');
    // Only stock is offered as an item.
    await expect(page.getByRole('option', { name: /^Delivery/ }).count()).resolves.toBe(0);
    await page.getByRole('option', { name: /^Widget/ }).first().click();
    await expect.poll(() => page.getByLabel('Unit cost 2').inputValue()).toBe('2.50');
    await page.getByLabel('Qty 2').fill('4');
    await page.getByLabel('Description 1').fill('Freight');
    await page.getByLabel('Account 1').fill('Office');
    await page.getByRole('option', { name: /^Office/ }).first().click();
    await page.getByLabel('Unit cost 1').fill('5');
    await page.getByText('Total 15.00').waitFor();
    await page.getByRole('button', { name: 'Save purchase order' }).click();
    await page.getByText(/^Added purchase order \d+\.$/).waitFor();
    expect(
      await s.select('SELECT l.product_id, l.account_id, l.quantity, l.unit_cost FROM purchase_order_lines l WHERE l.po_id = (SELECT MAX(id) FROM purchase_orders) ORDER BY l.position'),
    ).toEqual([
      { product_id: null, account_id: STARTER.officeSupplies, quantity: 1, unit_cost: 500 },
      { product_id: ids.widget, account_id: ids.stock, quantity: 4, unit_cost: 250 },
    ]);
    await s.write({ sql: "DELETE FROM settings WHERE key = 'inventory'" });
  });

  test('an ACH payment waits for a file; the file is refused while the company file is not protected, and nothing is kept', async () => {
    const { page } = s;
    ids.acme = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write({
      sql: "INSERT INTO payees (id, name, is_vendor, bank_routing, bank_account, bank_type) VALUES ($1, 'Acme Parts', 1, '021000021', '12345678', 'checking')",
      params: [ids.acme],
    });
    await bill(ids.acme, 'B-17', 123456);
    await newForm('Pay bills');
    await page.getByLabel('Vendor', { exact: true }).fill('Acme Parts');
    await page.getByRole('option', { name: /^Acme Parts/ }).first().click();
    await page.getByLabel('Pay bill B-17').check();
    await page.getByLabel('Pay by').selectOption('ach');
    await page.getByRole('button', { name: 'Save payment' }).click();
    await page.getByText('Paid Acme Parts 1,234.56 by ACH. Make the bank file from Bills → Create ACH file.').waitFor();

    await s.go('Expenses', 'Purchases');
    await page.getByRole('button', { name: 'More', exact: true }).click();
    await page.getByRole('menuitem', { name: 'Create ACH file' }).click();
    const dialog = page.locator('.ach-dialog');
    await dialog.getByText("Your bank's ACH settings for this account").waitFor();
    await dialog.getByLabel('Bank name', { exact: true }).fill('First National');
    await dialog.getByLabel('Bank routing number', { exact: true }).fill('011000015');
    await dialog.getByLabel('Company ID', { exact: true }).fill('1234567890');
    await dialog.getByLabel('Company name on payments', { exact: true }).fill('ACME LLC');
    await dialog.getByRole('button', { name: 'Save file for 1 payment' }).click();
    const panel = page.getByRole('dialog', { name: 'Save' });
    await panel.waitFor();
    const target = `${s.app.home}/vendor-pay.ach`;
    await panel.getByLabel('Path').fill(target);
    await panel.getByRole('button', { name: 'OK' }).click();
    // The file's text is saved only protected: the company is offered
    // protection, and declining keeps nothing.
    const protect = page.locator('dialog.protect-dialog');
    await protect.getByText('SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file to save this one.').waitFor();
    await protect.getByRole('button', { name: 'Cancel' }).click();
    await dialog.getByText('SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file first (Settings → Books → Protection).').waitFor();
    expect(await s.select('SELECT COUNT(*) AS n FROM ach_batches')).toEqual([{ n: 0 }]);
    expect(existsSync(target)).toBe(false);
    // The settings were kept for the next try.
    expect(await s.select('SELECT company_id FROM ach_settings WHERE account_id = $1', [ids.checking])).toEqual([{ company_id: '1234567890' }]);
  });
});
