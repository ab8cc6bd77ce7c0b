import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// Billable costs and hours put on an invoice, and quotes turned into
// invoices, walked as a new user would.
describe('billing costs, time and estimates', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};

  const newInvoice = async () => {
    await s.page.getByRole('button', { name: 'New', exact: true }).click();
    await s.page.getByRole('menuitem', { name: /^Invoice/ }).click();
    await s.page.getByRole('heading', { name: 'New invoice' }).waitFor();
  };
  const chooseCustomer = async (name: string) => {
    await s.page.getByLabel('Customer', { exact: true }).fill(name);
    await s.page.getByRole('option', { name: new RegExp(`^${name}`) }).first().click();
  };
  const newId = async (table: string) => (await s.ok('new_row_id', { table })) as number;
  const billedOn = async () => ({
    cost: ((await s.select('SELECT billed_invoice_id FROM splits WHERE id = $1', [ids.costSplit]))[0] as { billed_invoice_id: number | null }).billed_invoice_id,
    time: ((await s.select('SELECT billed_invoice_id FROM time_entries WHERE id = $1', [ids.entry]))[0] as { billed_invoice_id: number | null }).billed_invoice_id,
  });

  test('a billable expense and 90 minutes of design become invoice lines and are marked billed', async () => {
    const { page } = s;
    await dismissWelcome(page);
    for (const name of ['acme', 'lumber', 'sam']) ids[name] = await newId('payees');
    ids.checking = await newId('accounts');
    ids.design = await newId('products');
    ids.entry = await newId('time_entries');
    await s.write(
      { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Acme', 1)", params: [ids.acme] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Lumber Co', 1)", params: [ids.lumber] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Sam Reyes', 1)", params: [ids.sam] },
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [ids.checking] },
      {
        sql: "INSERT INTO products (id, name, kind, price, income_account_id, taxable) VALUES ($1, 'Design', 'service', 8000, $2, 0)",
        params: [ids.design, STARTER.sales],
      },
      {
        sql: "INSERT INTO time_entries (id, date, person_id, customer_id, product_id, minutes, billable, notes) VALUES ($1, '2025-04-03', $2, $3, $4, 90, 1, 'Kitchen plan')",
        params: [ids.entry, ids.sam, ids.acme, ids.design],
      },
    );
    const expense = await s.save({
      kind: 'expense', date: '2025-04-02', payeeId: ids.lumber,
      splits: [
        { accountId: ids.checking, amount: -12550 },
        { accountId: STARTER.officeSupplies, amount: 12550, memo: 'Decking', billableCustomerId: ids.acme },
      ],
    });
    ids.costSplit = ((await s.select('SELECT id FROM splits WHERE transaction_id = $1 AND amount > 0', [expense]))[0] as { id: number }).id;

    await newInvoice();
    await chooseCustomer('Acme');
    await page.getByRole('button', { name: '+ Add billable costs (1 waiting)' }).click();
    let dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Billable costs for Acme' }).waitFor();
    await dialog.getByRole('row').filter({ hasText: 'Decking' }).click();
    await expect.poll(() => dialog.locator('tfoot').textContent()).toContain('125.50');
    await dialog.getByRole('button', { name: 'Done' }).click();
    await expect.poll(() => page.getByLabel('Description 2').inputValue()).toBe('Decking (Lumber Co, 04/02/2025)');
    await page.getByRole('button', { name: 'Billable costs (1 on this invoice)' }).waitFor();

    await page.getByRole('button', { name: '+ Add billable time (1 waiting)' }).click();
    dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Billable time for Acme' }).waitFor();
    await dialog.getByLabel('Bill this').check();
    await expect.poll(() => dialog.locator('tfoot').textContent()).toBe('Ticked1.5120.00');
    await dialog.getByRole('button', { name: 'Done' }).click();
    await expect.poll(() => page.getByLabel('Description 3').inputValue()).toBe('Design: Kitchen plan (Sam Reyes, 04/03/2025)');
    expect(await page.getByLabel('Qty 3').inputValue()).toBe('1.5');
    expect(await page.getByLabel('Rate 3').inputValue()).toBe('80.00');
    await saveScreenshot(page, 'invoice-billable');
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await page.getByText('Saved invoice 1001 for Acme (245.50).').waitFor();

    const [invoice] = (await s.select("SELECT id FROM transactions WHERE kind = 'invoice' AND reference = '1001'")) as { id: number }[];
    ids.invoice = invoice.id;
    expect(await billedOn()).toEqual({ cost: invoice.id, time: invoice.id });
  });

  test('unticking the cost on the saved invoice puts it back on the waiting list', async () => {
    const { page } = s;
    await s.go('Invoices', 'Sales');
    await page.getByRole('tab', { name: 'All', exact: true }).click();
    await page.getByRole('button', { name: '1001', exact: true }).click();
    await page.getByRole('heading', { name: 'Invoice 1001' }).waitFor();
    await page.getByRole('button', { name: 'Billable costs (1 on this invoice)' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Bill this').uncheck();
    await dialog.getByRole('button', { name: 'Done' }).click();
    await page.getByRole('button', { name: '+ Add billable costs (1 waiting)' }).waitFor();
    await page.getByRole('button', { name: 'Save changes' }).click();
    await page.getByText('Saved invoice 1001 for Acme (120.00).').waitFor();
    expect(await billedOn()).toEqual({ cost: null, time: ids.invoice });
  });

  test("a project on the invoice limits the time offered to the project's, with the others a click away", async () => {
    const { page } = s;
    const [kitchen, deckId, first, second] = [await newId('projects'), await newId('projects'), await newId('time_entries'), await newId('time_entries')];
    await s.write(
      { sql: "INSERT INTO projects (id, customer_id, name) VALUES ($1, $2, 'Kitchen'), ($3, $2, 'Deck')", params: [kitchen, ids.acme, deckId] },
      {
        sql: `INSERT INTO time_entries (id, date, person_id, customer_id, project_id, minutes, billable)
              VALUES ($1, '2025-04-07', $2, $3, $4, 60, 1), ($5, '2025-04-08', $2, $3, $6, 30, 1)`,
        params: [first, ids.sam, ids.acme, kitchen, second, deckId],
      },
    );
    await newInvoice();
    await chooseCustomer('Acme');
    await page.getByRole('button', { name: '+ Add billable time (2 waiting)' }).waitFor();
    await page.getByLabel('Project', { exact: true }).selectOption({ label: 'Kitchen' });
    await page.getByRole('button', { name: '+ Add billable time (1 waiting)' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Billable time for Acme · Kitchen' }).waitFor();
    expect(await dialog.locator('tbody tr').count()).toBe(1);
    await dialog.getByRole('button', { name: 'Show other projects (1)' }).click();
    await dialog.getByRole('heading', { name: 'Billable time for Acme', exact: true }).waitFor();
    expect(await dialog.locator('tbody tr').count()).toBe(2);
    await dialog.getByRole('row').filter({ hasText: 'Deck' }).click();
    await dialog.getByRole('button', { name: 'Done' }).click();
    // The Deck hours keep their own project on a Kitchen invoice.
    await page.getByText('Project: Deck').waitFor();
    await expect.poll(() => page.getByLabel('Description 2').inputValue()).toBe('Time (Sam Reyes, 04/08/2025)');
    await page.getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: "Don't save" }).click();
  });

  test('the pickers add a customer and a product without leaving the invoice', async () => {
    const { page } = s;
    await newInvoice();
    await page.getByLabel('Customer', { exact: true }).fill('Zenith Labs');
    await page.getByRole('option', { name: '+ Add new customer “Zenith Labs”' }).click();
    let dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'New customer' }).waitFor();
    await dialog.getByRole('button', { name: 'Add customer' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => page.getByLabel('Customer', { exact: true }).inputValue()).toBe('Zenith Labs');

    await page.getByLabel('Product / service 1').fill('Gutter clean');
    await page.getByRole('option', { name: '+ Add product “Gutter clean”' }).click();
    dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'New product or service' }).waitFor();
    expect(await dialog.getByLabel('Name', { exact: true }).inputValue()).toBe('Gutter clean');
    await dialog.getByLabel('Default price').fill('95');
    await dialog.getByRole('button', { name: 'Add', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => page.getByLabel('Rate 1').inputValue()).toBe('95.00');
    await expect.poll(() => page.getByLabel('Product / service 1').inputValue()).toBe('Gutter clean');
    expect(await s.select("SELECT is_customer FROM payees WHERE name = 'Zenith Labs'")).toEqual([{ is_customer: 1 }]);
    await page.getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: "Don't save" }).click();
  });

  test('"New service…" in the time entry dialog adds the service and chooses it', async () => {
    const { page } = s;
    await s.go('Time', 'Sales');
    await page.getByRole('button', { name: 'Add time' }).click();
    const entry = page.getByRole('dialog').filter({ has: page.getByRole('heading', { name: 'Add time' }) });
    await entry.getByLabel('Service').selectOption({ label: 'New service…' });
    const editor = page.getByRole('dialog').filter({ has: page.getByRole('heading', { name: 'New product or service' }) });
    await editor.getByLabel('Name', { exact: true }).fill('Consulting');
    await editor.getByRole('button', { name: 'Add', exact: true }).click();
    await editor.waitFor({ state: 'detached' });
    await expect.poll(() => entry.getByLabel('Service').locator('option:checked').textContent()).toBe('Consulting');
    expect(await s.select("SELECT kind FROM products WHERE name = 'Consulting'")).toEqual([{ kind: 'service' }]);
    await entry.getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('alertdialog', { name: 'Discard changes?' }).getByRole('button', { name: 'Discard' }).click();
    await entry.waitFor({ state: 'detached' });
  });

  test("a bill with a scheduled payment shows when it's paid", async () => {
    const { page } = s;
    const bill = await s.save({
      kind: 'bill', date: '2025-05-01', dueDate: '2025-05-31', reference: 'L-88', payeeId: ids.lumber,
      splits: [{ accountId: STARTER.payable, amount: -4000 }, { accountId: STARTER.officeSupplies, amount: 4000 }],
    });
    await s.write({
      sql: "INSERT INTO scheduled_payments (id, bill_id, pay_from_account_id, pay_date, amount) VALUES ($1, $2, $3, '2025-05-20', 4000)",
      params: [await newId('scheduled_payments'), bill, ids.checking],
    });
    await s.go('Bills', 'Purchases');
    const row = page.getByRole('row').filter({ hasText: 'L-88' });
    await row.getByText('Pay 05/20/2025').waitFor();
  });

  const estimate = async (number: string, cents: number, memo: string) => {
    const id = await newId('estimates');
    const splits = [
      { accountId: STARTER.receivable, amount: cents },
      { accountId: STARTER.sales, amount: -cents, memo, quantity: 1, unitPrice: cents, taxable: true },
    ];
    await s.write({
      sql: "INSERT INTO estimates (id, number, payee_id, date, status, splits, total) VALUES ($1, $2, $3, '2025-05-01', 'open', $4, $5)",
      params: [id, number, ids.acme, JSON.stringify(splits), cents],
    });
    return id;
  };

  test('Convert on the estimates page opens the invoice from the estimate, and saving marks it invoiced', async () => {
    const { page } = s;
    ids.deck = await estimate('E-1001', 300000, 'Deck build');
    await s.go('Estimates', 'Sales');
    await page.getByRole('heading', { name: 'Estimates' }).waitFor();
    await page.getByRole('button', { name: 'More for E-1001' }).click();
    await page.getByRole('menuitem', { name: 'Convert' }).click();
    await page.getByRole('heading', { name: 'New invoice from E-1001' }).waitFor();
    await page.getByText("For estimate E-1001: it's marked invoiced when you save.").waitFor();
    expect(await page.getByLabel('Description 1').inputValue()).toBe('Deck build');
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await page.getByText('Saved invoice 1002 for Acme (3,000.00).').waitFor();

    await s.go('Estimates', 'Sales');
    await page.getByRole('tab', { name: 'All', exact: true }).click();
    const row = page.getByRole('row').filter({ hasText: 'E-1001' });
    await row.getByText('Invoiced').waitFor();
    await row.getByRole('button', { name: 'Invoice 1002' }).waitFor();
    expect(await s.select('SELECT kind, detail FROM estimate_events WHERE estimate_id = $1', [ids.deck])).toEqual([{ kind: 'invoiced', detail: '1002' }]);
  });

  test('Link only keeps my lines and marks the open estimate invoiced by the new invoice', async () => {
    const { page } = s;
    ids.fence = await estimate('E-1002', 50000, 'Fence repair');
    await newInvoice();
    await chooseCustomer('Acme');
    await page.getByText('Acme has an estimate open:').waitFor();
    await page.getByRole('button', { name: 'Link only' }).click();
    await page.getByText("For estimate E-1002: it's marked invoiced when you save.").waitFor();
    await page.getByLabel('Description 1').fill('Gate latch');
    await page.getByLabel('Rate 1').fill('45');
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await page.getByText('Saved invoice 1003 for Acme (45.00).').waitFor();
    const [linked] = await s.select("SELECT e.status, t.reference FROM estimates e JOIN transactions t ON t.id = e.invoice_id WHERE e.id = $1", [ids.fence]);
    expect(linked).toEqual({ status: 'accepted', reference: '1003' });
  });

  test('"Use it" on a form with lines asks first, and adding keeps mine before the quote\'s', async () => {
    const { page } = s;
    await estimate('E-1003', 20000, 'Railing');
    await newInvoice();
    await chooseCustomer('Acme');
    await page.getByLabel('Description 1').fill('Site visit');
    await page.getByLabel('Rate 1').fill('60');
    await page.getByRole('button', { name: 'Use it' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Add its lines' }).click();
    await expect.poll(() => page.getByLabel('Description 2').inputValue()).toBe('Railing');
    expect(await page.getByLabel('Description 1').inputValue()).toBe('Site visit');
    await expect.poll(() => page.getByLabel('Total', { exact: true }).textContent()).toBe('260.00');
  });
});
