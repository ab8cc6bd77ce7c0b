import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';
import { pdfFirstPageWords, savePdfPicture } from './pdfPages';

// Documents going out, in Chromium as a new user would send them: a saved
// invoice's printed page from its form, e-mailing in browser mode (which
// has no window to make the PDF), making an invoice recurring as it is
// saved, a credit memo's refund, the statement from the customer's page,
// and the printed purchase order from its form and the list.
const NO_PDF = "Couldn't make the PDF. Try Print or save as PDF instead.";

describe('documents going out', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};

  const seed = async () => {
    if (ids.acme) return;
    for (const name of ['acme', 'vern']) ids[name] = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write(
      { sql: "INSERT INTO payees (id, name, is_customer, address, email) VALUES ($1, 'Acme', 1, '1 Main St.', 'ap@acme.test')", params: [ids.acme] },
      { sql: "INSERT INTO payees (id, name, is_vendor, contact_name, address) VALUES ($1, 'Vern Supply', 1, 'Dana', '12 Mill Road')", params: [ids.vern] },
    );
  };
  const openFromList = async (list: string, number: string) => {
    await s.go(list, 'Sales');
    await s.page.getByRole('button', { name: number, exact: true }).click();
  };
  const openCustomer = async (name: string) => {
    await s.go('Customers', 'Sales');
    await s.page.getByRole('cell', { name, exact: true }).click();
    await s.page.getByRole('heading', { name }).waitFor();
  };

  test("a saved invoice's printed page opens from its form; Email says the browser can't make the PDF", async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    await s.save({
      kind: 'invoice', date: '2025-05-14', dueDate: '2025-06-13', reference: '1001', payeeId: ids.acme, memo: 'Thanks!',
      shipTo: '9 Dock Lane', delivery: 'deliver',
      splits: [{ accountId: STARTER.receivable, amount: 2144 }, { accountId: STARTER.sales, amount: -2144, memo: 'Catering platter', quantity: 1, unitPrice: 2144 }],
    });
    await openFromList('Invoices', '1001');
    const print = page.getByRole('button', { name: 'Print / PDF' });
    expect(await print.getAttribute('title')).toBe('Print the saved invoice. Save first to include any changes.');
    await print.click();
    const article = page.locator('article.printed-document');
    await article.getByText('Invoice #1001').waitFor();
    for (const text of ['Acme', 'Catering platter', 'Net 30', 'Thanks!', '9 Dock Lane', 'Delivered by us']) await article.getByText(text).first().waitFor();
    expect(await article.locator('.document-totals').innerText()).toMatch(/Total\s+\$21\.44\s+Balance due\s+\$21\.44/);
    await saveScreenshot(page, 'invoice-printed');

    await page.getByRole('button', { name: 'Email' }).click();
    await page.getByRole('status').filter({ hasText: NO_PDF }).waitFor();
    await page.getByRole('button', { name: '← Back' }).click();
    await page.getByRole('heading', { name: 'Invoices' }).waitFor();
  });

  test('the printed invoice sets its totals in label and amount columns at the right, and leaves the screen tip off the paper', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    const checking = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write({ sql: "INSERT INTO accounts (id, name, type, subtype, detail) VALUES ($1, 'Print Checking', 'asset', 'bank', 'checking')", params: [checking] });
    const invoice = await s.save({
      kind: 'invoice', date: '2025-06-02', dueDate: '2025-07-02', reference: '1002', payeeId: ids.acme,
      splits: [{ accountId: STARTER.receivable, amount: 150_000 }, { accountId: STARTER.sales, amount: -150_000, memo: 'Website design', quantity: 1, unitPrice: 150_000 }],
    });
    await s.save({
      kind: 'payment', date: '2025-06-10', payeeId: ids.acme, splits: [{ accountId: checking, amount: 50_000 }, { accountId: STARTER.receivable, amount: -50_000 }],
      applications: [{ invoiceId: invoice, amount: 50_000 }],
    });
    // Written behind the page's back: a reload shows the list as it is now.
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await openFromList('Invoices', '1002');
    await page.getByRole('button', { name: 'Print / PDF' }).click();
    await page.locator('article.printed-document').getByText('Invoice #1002').waitFor();
    // A company without an address is told how to add one, on screen only.
    await page.getByText(/^Tip: add your business address/).waitFor();

    const pdf = await page.pdf({ format: 'Letter' });
    savePdfPicture(pdf, 'invoice-printed-pdf');
    const { pageWidth, words } = pdfFirstPageWords(pdf);
    expect(words.map((w) => w.text).join(' ')).not.toContain('Tip:');
    const word = (text: string) => {
      const found = words.filter((w) => w.text === text);
      expect(found, text).toHaveLength(1);
      return found[0];
    };
    const pairs = [['Total', '$1,500.00'], ['Payments', '−$500.00'], ['Balance', '$1,000.00']].map(([label, amount]) => ({ label: word(label), amount: word(amount) }));
    for (const { label, amount } of pairs) {
      expect(Math.abs(label.yMin - amount.yMin), `${label.text} on the line of ${amount.text}`).toBeLessThan(2);
      expect(amount.xMin).toBeGreaterThan(label.xMax + 10);
      expect(label.xMin, `${label.text} in the right half`).toBeGreaterThan(pageWidth / 2);
    }
    // One column of labels, one of amounts with their right edges lined up.
    expect(new Set(pairs.map((p) => Math.round(p.label.xMin))).size).toBe(1);
    const rights = pairs.map((p) => p.amount.xMax);
    expect(Math.max(...rights) - Math.min(...rights)).toBeLessThan(1);
    expect(pairs[0].label.yMin).toBeLessThan(pairs[1].label.yMin);
    expect(pairs[1].label.yMin).toBeLessThan(pairs[2].label.yMin);
  });

  test('an invoice saved with "Save and make recurring…" opens the recurring dialog; "Save and email PDF" opens its printed page', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    const newInvoice = async (amount: string) => {
      await s.go('Invoices', 'Sales');
      await page.getByRole('button', { name: 'New invoice' }).first().click();
      await page.getByRole('combobox', { name: 'Customer' }).fill('Acme');
      await page.getByRole('option', { name: /^Acme/ }).first().click();
      await page.getByLabel('Description 1').fill('Monthly retainer');
      await page.getByLabel('Rate 1').fill(amount);
    };
    const saveWith = async (label: string) => {
      await page.getByRole('button', { name: 'More ways to save' }).click();
      await page.getByRole('menuitem', { name: label }).click();
    };

    await newInvoice('300');
    await saveWith('Save and make recurring…');
    const dialog = page.locator('dialog[open]');
    await dialog.getByRole('heading', { name: 'Make it recurring' }).waitFor();
    await dialog.getByRole('button', { name: 'Not now' }).click();
    await page.getByText(/^Saved invoice \d+ for Acme \(300\.00\)\.$/).waitFor();

    await newInvoice('45');
    await saveWith('Save and email PDF');
    await page.locator('article.printed-document').getByText('Monthly retainer').waitFor();
    // Opened to e-mail, the page tries at once.
    await page.getByRole('status').filter({ hasText: NO_PDF }).waitFor();
  });

  test("a saved credit memo shows what's available and refunds it", async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    await s.save({
      kind: 'credit_memo', date: '2025-05-20', reference: 'CM-4', payeeId: ids.acme,
      splits: [{ accountId: STARTER.receivable, amount: -10_000 }, { accountId: STARTER.sales, amount: 10_000, memo: 'Returned chairs' }],
    });
    await openCustomer('Acme');
    await page.getByRole('row', { name: /CM-4/ }).click();
    await page.getByLabel('Credit status').getByText('Credit 100.00 · available 100.00').waitFor();
    expect(await page.getByRole('button', { name: 'Print / PDF' }).count()).toBe(0);
    await page.getByRole('button', { name: 'Refund it' }).click();
    await page.getByRole('heading', { name: 'Refund to customer' }).waitFor();
    await expect.poll(() => page.getByLabel('Customer', { exact: true }).inputValue()).toBe('Acme');
  });

  test("the customer's page opens their statement", async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    await openCustomer('Acme');
    await page.getByRole('button', { name: 'More for Acme' }).click();
    await page.getByRole('menuitem', { name: 'Statement' }).click();
    await page.getByRole('table', { name: 'Activity' }).waitFor();
    await page.locator('article').getByText('Statement', { exact: true }).waitFor();
    await page.getByRole('button', { name: '← Back' }).click();
    await page.getByRole('heading', { name: 'Acme' }).waitFor();
  });

  test('a purchase order prints from its form and from the list, with its total and the date it is needed by', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    await s.ok('save_purchase_order', {
      id: null,
      po: {
        number: 'PO-2001', vendorId: ids.vern, date: '2025-05-01', expected: '2025-05-08', shipTo: '9 Dock Lane', memo: 'Leave at the back door.',
        lines: [{ accountId: STARTER.officeSupplies, description: 'Paper boxes', quantity: 10, unitCost: 500 }],
      },
    });
    await s.go('Purchase orders', 'Purchases');
    await page.getByRole('cell', { name: 'PO-2001', exact: true }).click();
    await page.getByRole('button', { name: 'Print / PDF' }).click();
    const article = page.locator('article.printed-document');
    await article.getByText('Purchase order', { exact: true }).waitFor();
    for (const text of ['PO-2001', 'Vern Supply', 'Attn: Dana', '9 Dock Lane', 'Paper boxes', 'May 8, 2025', 'Leave at the back door.'])
      await article.getByText(text).first().waitFor();
    expect(await article.locator('.document-totals').innerText()).toMatch(/Total\s+\$50\.00/);
    await page.getByText('Open', { exact: true }).first().waitFor();
    await saveScreenshot(page, 'purchase-order-printed');
    await page.getByRole('button', { name: 'Edit purchase order' }).click();
    await page.getByRole('heading', { name: 'Purchase order PO-2001' }).waitFor();

    await s.go('Purchase orders', 'Purchases');
    await page.getByRole('button', { name: 'More for PO PO-2001' }).click();
    await page.getByRole('menuitem', { name: 'Email' }).click();
    await page.locator('article.printed-document').getByText('PO-2001').waitFor();
    await page.getByRole('status').filter({ hasText: NO_PDF }).waitFor();
    await page.getByRole('button', { name: '← Back' }).click();
    await page.getByRole('heading', { name: 'Purchase orders' }).waitFor();
  });
});
