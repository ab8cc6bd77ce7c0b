import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

const SALES_TAX_PAYABLE = 7;

// The invoice form and the invoice list walked as a new user would.
describe('invoices', () => {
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
  const invoice = (reference: string, date: string, cents: number, payeeId = ids.acme) =>
    s.save({
      kind: 'invoice', date, dueDate: date, reference, payeeId,
      splits: [{ accountId: STARTER.receivable, amount: cents }, { accountId: STARTER.sales, amount: -cents }],
    });

  test('with references 1001, INV-7 and 1044, a taxed line of 19.99 is invoice 1045 for 21.44', async () => {
    const { page } = s;
    await dismissWelcome(page);
    for (const name of ['acme', 'beta', 'checking']) ids[name] = (await s.ok('new_row_id', { table: name === 'checking' ? 'accounts' : 'payees' })) as number;
    ids.state = (await s.ok('new_row_id', { table: 'tax_rates' })) as number;
    await s.write(
      { sql: "INSERT INTO payees (id, name, is_customer, terms_days) VALUES ($1, 'Acme', 1, 30)", params: [ids.acme] },
      { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Beta LLC', 1)", params: [ids.beta] },
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [ids.checking] },
      { sql: "INSERT INTO tax_rates (id, name, rate_ppm, account_id, is_active) VALUES ($1, 'State', 72500, $2, 1)", params: [ids.state, SALES_TAX_PAYABLE] },
      { sql: "INSERT INTO settings (key, value) VALUES ('sales_tax_frequency', 'quarterly'), ('sales_tax_due_day', '20')" },
    );
    await invoice('1001', '2025-01-10', 10000);
    await invoice('INV-7', '2025-02-10', 20000);
    await invoice('1044', '2025-03-10', 30000, ids.beta);

    await newForm('Invoice');
    await page.getByRole('heading', { name: 'New invoice' }).waitFor();
    await expect.poll(() => page.getByLabel('Invoice #').inputValue()).toBe('1045');
    await choose('Customer', 'Acme');
    await page.getByLabel('Invoice date').fill('05/14/2025');
    await page.getByLabel('Invoice date').press('Tab');
    await expect.poll(() => page.getByLabel('Due date').inputValue()).toBe('06/13/2025');
    await page.getByLabel('Description 1').fill('Widget');
    await page.getByLabel('Rate 1').fill('19.99');
    await page.getByLabel('Sales tax', { exact: true }).selectOption({ label: 'State (7.25%)' });
    await page.getByText('7.25% of 19.99').waitFor();
    await expect.poll(() => page.getByLabel('Total', { exact: true }).textContent()).toBe('21.44');
    await saveScreenshot(page, 'invoice-form');
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await page.getByText('Saved invoice 1045 for Acme (21.44).').waitFor();

    const [saved] = (await s.select("SELECT id, date, due_date, payee_id FROM transactions WHERE reference = '1045'")) as { id: number }[];
    expect(saved).toMatchObject({ date: '2025-05-14', due_date: '2025-06-13', payee_id: ids.acme });
    expect(await s.select('SELECT account_id, amount, tax_rate_id, taxable FROM splits WHERE transaction_id = $1 ORDER BY id', [saved.id])).toEqual([
      { account_id: STARTER.receivable, amount: 2144, tax_rate_id: null, taxable: null },
      { account_id: STARTER.sales, amount: -1999, tax_rate_id: null, taxable: 1 },
      { account_id: SALES_TAX_PAYABLE, amount: -145, tax_rate_id: ids.state, taxable: null },
    ]);
  });

  test('the same number again is flagged as already entered before it is saved', async () => {
    const { page } = s;
    // An untouched new invoice closes without asking about changes.
    await newForm('Invoice');
    await page.getByRole('heading', { name: 'New invoice' }).waitFor();
    await page.getByRole('button', { name: 'Close' }).click();
    await page.getByRole('heading', { name: 'New invoice' }).waitFor({ state: 'detached' });

    await newForm('Invoice');
    await page.getByRole('heading', { name: 'New invoice' }).waitFor();
    await page.getByLabel('Invoice #').fill('1001');
    await page.getByText(/^Already entered:/).waitFor();
    await page.getByText('invoice 1001 for Acme, 01/10/2025, 100.00.').waitFor();
    await page.getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: "Don't save" }).click();
    await page.getByRole('heading', { name: 'New invoice' }).waitFor({ state: 'detached' });
  });

  test('an invoice of 500.00 paid 300.00 and 200.00 edited to 350.00 keeps the extra 150.00 as credit', async () => {
    const { page } = s;
    ids.big = await invoice('2001', '2025-03-01', 50000);
    const pay = (date: string, cents: number) =>
      s.save({
        kind: 'payment', date, payeeId: ids.acme,
        splits: [{ accountId: ids.checking, amount: cents }, { accountId: STARTER.receivable, amount: -cents }],
        applications: [{ invoiceId: ids.big, amount: cents }],
      });
    ids.older = await pay('2025-03-01', 30000);
    ids.newer = await pay('2025-03-05', 20000);

    await s.go('Invoices', 'Sales');
    await page.getByRole('heading', { name: 'Invoices' }).waitFor();
    await page.getByRole('tab', { name: 'All', exact: true }).click();
    await page.getByLabel('Search invoices').fill('2001');
    await page.getByText('1 of 5').waitFor();
    await page.getByRole('button', { name: '2001', exact: true }).click();
    await page.getByRole('heading', { name: 'Invoice 2001' }).waitFor();
    await page.getByText('Paid 500.00 of 500.00').waitFor();
    await page.getByLabel('Rate 1').fill('350');
    await page.getByText('150.00 more than the new total').waitFor();
    await page.getByRole('button', { name: 'Save changes' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Where should the extra 150.00 go?' }).waitFor();
    await dialog.getByText('Acme has paid 500.00 on this invoice, and its new total is 350.00.', { exact: false }).waitFor();
    await dialog.getByLabel("Keep it as Acme's credit").check();
    await dialog.getByRole('button', { name: 'Save invoice' }).click();
    await page.getByText("Saved invoice 2001 for Acme (350.00). 150.00 of what was paid is kept as Acme's credit.").waitFor();

    const applications = async (payment: number) => s.select('SELECT invoice_id, amount FROM payment_applications WHERE payment_id = $1', [payment]);
    expect(await applications(ids.newer)).toEqual([{ invoice_id: ids.big, amount: 5000 }]);
    expect(await applications(ids.older)).toEqual([{ invoice_id: ids.big, amount: 30000 }]);
  });

  test("a new invoice for Acme offers the 150.00 credit and applies it when saved", async () => {
    const { page } = s;
    await newForm('Invoice');
    await page.getByRole('heading', { name: 'New invoice' }).waitFor();
    await choose('Customer', 'Acme');
    await page.getByLabel('Description 1').fill('Repair');
    await page.getByLabel('Rate 1').fill('100');
    await page.getByText("Apply Acme's 150.00 credit to this invoice (100.00 of it; the rest stays)").waitFor();
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await page.getByText(/^Saved invoice \d+ for Acme \(100\.00\)\. 100\.00 of their credit applied\.$/).waitFor();
    const [latest] = (await s.select("SELECT id FROM transactions WHERE kind = 'invoice' ORDER BY id DESC LIMIT 1")) as { id: number }[];
    expect(await s.select('SELECT payment_id, amount FROM payment_applications WHERE invoice_id = $1', [latest.id])).toEqual([
      { payment_id: ids.newer, amount: 10000 },
    ]);
  });

  // The credit is applied by the invoice's own save, its last step. When the
  // back end refuses that step (the credit was refunded meanwhile, as from
  // another computer), nothing of the invoice is saved, where it used to be
  // saved with "but couldn't apply".
  test("a new invoice whose credit can no longer be applied saves nothing, and saves once without it", async () => {
    const { page } = s;
    const invoices = async () => Number((await s.select("SELECT COUNT(*) AS n FROM transactions WHERE kind = 'invoice'"))[0].n);
    const before = await invoices();
    await newForm('Invoice');
    await page.getByRole('heading', { name: 'New invoice' }).waitFor();
    await choose('Customer', 'Acme');
    await page.getByLabel('Description 1').fill('Repair');
    await page.getByLabel('Rate 1').fill('20');
    const offer = page.getByLabel("Apply Acme's 50.00 credit to this invoice (20.00 of it; the rest stays)");
    await offer.waitFor();
    const refund = await s.save({
      kind: 'refund', date: '2025-03-20', payeeId: ids.acme,
      splits: [{ accountId: ids.checking, amount: -5000 }, { accountId: STARTER.receivable, amount: 5000 }],
      applications: [{ invoiceId: ids.newer, amount: 5000 }],
    });
    const applied = await s.select('SELECT payment_id, invoice_id, amount FROM payment_applications ORDER BY payment_id, invoice_id');
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await page.locator('.form-message').getByText('This payment has 220.00 applied or refunded, more than its 200.00 total.').waitFor();
    expect(await invoices()).toBe(before);
    expect(await s.select('SELECT payment_id, invoice_id, amount FROM payment_applications ORDER BY payment_id, invoice_id')).toEqual(applied);

    await offer.uncheck();
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await page.getByText(/^Saved invoice \d+ for Acme \(20\.00\)\.$/).waitFor();
    expect(await invoices()).toBe(before + 1);
    // The tests after this one count Acme's invoices and credit without these.
    const [latest] = (await s.select("SELECT id FROM transactions WHERE kind = 'invoice' ORDER BY id DESC LIMIT 1")) as { id: number }[];
    await s.ok('delete_transaction', { id: latest.id });
    await s.ok('delete_transaction', { id: refund });
  });

  test('the list searches by amount and by words, and a paid invoice past due is under Paid', async () => {
    const { page } = s;
    await s.go('Invoices', 'Sales');
    await page.getByRole('heading', { name: 'Invoices' }).waitFor();
    const search = page.getByLabel('Search invoices');
    const numbers = async () => page.locator('table.document-table tbody tr:not([aria-hidden]) td:nth-child(2)').allTextContents();
    await page.getByRole('tab', { name: 'All', exact: true }).click();
    await search.fill('>300');
    await expect.poll(numbers).toEqual(['2001']);
    await search.fill('$100');
    await expect.poll(async () => (await numbers()).sort()).toEqual(expect.arrayContaining(['1001']));
    await search.fill('beta 03/');
    await expect.poll(numbers).toEqual(['1044']);
    await search.fill('zzz');
    await page.getByText('No invoices here match “zzz”.').waitFor();
    await search.fill('');
    await page.getByRole('tab', { name: 'Paid', exact: true }).click();
    await expect.poll(numbers).toEqual(['2002', '2001']);
  });

  test("Acme's page shows what is open, the payment's kept credit, and takes a contact", async () => {
    const { page } = s;
    await s.go('Customers', 'Sales');
    await page.getByRole('cell', { name: 'Acme', exact: true }).click();
    await page.getByRole('heading', { name: 'Acme' }).waitFor();
    await page.getByText('Terms: Net 30').waitFor();
    const activity = page.getByRole('region', { name: 'Activity' });
    // The 200.00 payment pays 50.00 of invoice 2001 and 100.00 of the next: 50.00 is still its credit.
    await activity.getByRole('row').filter({ hasText: '200.00' }).filter({ hasText: 'Credit' }).waitFor();
    await page.getByText('5 invoices, all time').waitFor();

    await page.getByRole('button', { name: '+ Add contact' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Name', { exact: true }).fill('Jo Park');
    await dialog.getByLabel('Email', { exact: true }).fill('jo@acme');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.getByText("That email doesn't look right.").waitFor();
    await dialog.getByLabel('Email', { exact: true }).fill('jo@acme.com');
    await dialog.getByLabel('Send them invoices and statements by email').check();
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Gets invoices').waitFor();
    expect(await s.select('SELECT name, email, gets_invoices FROM payee_contacts WHERE payee_id = $1', [ids.acme])).toEqual([
      { name: 'Jo Park', email: 'jo@acme.com', gets_invoices: 1 },
    ]);
    await page.getByRole('button', { name: '← Customers' }).click();
    await page.getByRole('heading', { name: 'Customers' }).waitFor();
  });

  test('with estimates called quotes and Q-1004, q-1010 and E-2000 in use, a new quote is Q-1011', async () => {
    const { page } = s;
    const estimate = async (number: string) =>
      s.write({
        sql: "INSERT INTO estimates (id, number, payee_id, date, splits) VALUES ($1, $2, $3, '2025-04-01', '[]')",
        params: [(await s.ok('new_row_id', { table: 'estimates' })) as number, number, ids.acme],
      });
    for (const number of ['Q-1004', 'q-1010', 'E-2000']) await estimate(number);
    await s.write({ sql: "INSERT INTO settings (key, value) VALUES ('estimate_name', 'Quote')" });
    await page.evaluate(() => window.dispatchEvent(new Event('wendrosil:settings-changed')));

    await newForm('Quote');
    await page.getByRole('heading', { name: 'New quote' }).waitFor();
    await expect.poll(() => page.getByLabel('Quote #').inputValue()).toBe('Q-1011');
    await choose('Customer', 'Acme');
    await page.getByLabel('Description 1').fill('Survey');
    await page.getByLabel('Rate 1').fill('250');
    await page.getByText("Quotes don't change your books.", { exact: false }).waitFor();
    await page.getByRole('button', { name: 'Save quote' }).click();
    await page.getByText('Saved quote Q-1011 for Acme (250.00).').waitFor();
    const [saved] = (await s.select("SELECT id, total, payee_id, status FROM estimates WHERE number = 'Q-1011'")) as { id: number }[];
    expect(saved).toMatchObject({ total: 25000, payee_id: ids.acme, status: 'open' });
    expect(await s.select('SELECT kind FROM estimate_events WHERE estimate_id = $1', [saved.id])).toEqual([{ kind: 'created' }]);
  });

  test('a new quote lists the recent ones to copy; a saved one shows its status and timeline', async () => {
    const { page } = s;
    await newForm('Quote');
    await page.getByRole('heading', { name: 'New quote' }).waitFor();
    await choose('Customer', 'Beta LLC');
    await page.getByLabel('Description 1').fill('Gutters');
    await page.getByLabel('Rate 1').fill('120');
    await page.getByRole('button', { name: 'Save quote' }).click();
    await page.getByText('Saved quote Q-1012 for Beta LLC (120.00).').waitFor();

    await newForm('Quote');
    const recent = page.getByRole('region', { name: 'Recent Quotes' });
    await recent.getByText('Beta LLC · Q-1012').waitFor();
    const row = recent.getByRole('row').filter({ hasText: 'Q-1012' });
    await expect.poll(() => row.textContent()).toContain('120.00');
    await row.getByRole('button', { name: 'Copy' }).click();
    await page.getByRole('heading', { name: 'New quote (copy of Q-1012)' }).waitFor();
    await expect.poll(() => page.getByLabel('Description 1').inputValue()).toBe('Gutters');
    await expect.poll(() => page.getByLabel('Customer', { exact: true }).inputValue()).toBe('Beta LLC');

    await recent.getByRole('row').filter({ hasText: 'Q-1011' }).click();
    await page.getByRole('heading', { name: 'Quote Q-1011' }).waitFor();
    await page.locator('.badge.estimate-open', { hasText: 'Open' }).waitFor();
    const timeline = page.getByRole('region', { name: 'Timeline' });
    await timeline.getByText('Created').waitFor();
    await expect.poll(() => page.getByRole('region', { name: 'Recent Quotes' }).count()).toBe(0);
  });
});
