import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// Payees, customers and vendors in Chromium.
describe('payees', () => {
  const s = ledgerSession();

  test('the Payees page adds a payee by typing its name and finds one in any capitals; import opens its dialog', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await s.go('Payees', 'Books');
    await page.getByRole('heading', { name: 'Payees' }).waitFor();
    await page.getByText('No payees yet.', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'Import or export payees' }).click();
    await page.getByRole('menuitem', { name: 'Import payees…' }).click();
    const importing = page.locator('dialog.contact-list-import');
    await importing.getByRole('heading', { name: 'Import payees' }).waitFor();
    await importing.getByRole('button', { name: 'Cancel' }).click();
    await importing.waitFor({ state: 'detached' });
    const search = page.getByLabel('Search payees');
    await search.fill('Acme   Supply');
    await page.getByText('+ Add “Acme   Supply” as a new payee').click();
    const dialog = page.locator('dialog.payee-edit-dialog');
    await expect.poll(() => dialog.getByLabel('Name').inputValue()).toBe('Acme Supply');
    await dialog.getByLabel('Vendor (you pay them)').check();
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByRole('row', { name: /Acme Supply.*Vendor/ }).waitFor();
    await search.fill('acme supply');
    expect(await page.getByText(/as a new payee/).count()).toBe(0);
    await search.press('Enter');
    await page.locator('dialog.payee-edit-dialog').waitFor();
    await page.locator('dialog.payee-edit-dialog').getByRole('button', { name: 'Cancel' }).click();
  });

  test('customers with open balances; a new customer; one used on a transaction is kept by a bulk delete', async () => {
    const { page } = s;
    await s.go('Customers', 'Sales');
    await page.getByRole('heading', { name: 'Customers' }).waitFor();
    await page.getByText('No customers yet. Add one to start sending invoices.').waitFor();
    for (const name of ['Ann Lee', 'Bo Tran']) {
      await page.getByRole('button', { name: 'New customer' }).click();
      const form = page.locator('dialog.party-form');
      await form.getByLabel('Customer name').fill(name);
      await form.getByLabel('Email').fill(`${name.split(' ')[0].toLowerCase()}@example.test`);
      await form.getByRole('button', { name: 'Add customer' }).click();
      await page.getByText(`Added ${name}.`).waitFor();
    }
    const [ann] = (await s.select("SELECT id FROM payees WHERE name = 'Ann Lee'")) as { id: number }[];
    await s.save({
      kind: 'invoice', date: '2024-01-05', dueDate: '2024-02-04', reference: '1001', payeeId: ann.id,
      splits: [{ accountId: STARTER.receivable, amount: 12500 }, { accountId: STARTER.sales, amount: -12500 }],
    });
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await s.go('Customers', 'Sales');
    await page.getByRole('row', { name: /Ann Lee.*125\.00.*125\.00/ }).waitFor();
    await saveScreenshot(page, 'customers');

    await page.getByLabel('Select all customers').check();
    await page.getByRole('button', { name: 'Delete 2 selected…' }).click();
    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    await page.getByText('Deleted 1. 1 is used on transactions, so it was kept; open one to make it inactive or merge it.').waitFor();
    expect(await s.select("SELECT name FROM payees WHERE is_customer = 1")).toEqual([{ name: 'Ann Lee' }]);
  });

  test('a vendor with only a routing number is refused; tax ids are never stored in the clear', async () => {
    const { page } = s;
    await s.go('Vendors', 'Purchases');
    await page.getByRole('button', { name: 'New vendor' }).click();
    const form = page.locator('dialog.party-form');
    await form.getByLabel('Vendor name').fill('Vern Supply');
    await form.getByLabel('Routing number').fill('021000021');
    await form.getByRole('button', { name: 'Add vendor' }).click();
    await form.getByText('Enter both the routing number and the account number, or neither.').waitFor();
    await form.getByLabel('Routing number').fill('');
    await form.getByLabel('Track for 1099 (contractors, rent, legal and other services)').check();
    await form.getByLabel('Tax ID (SSN or EIN, for the 1099)').fill('12-3456789');
    await form.getByRole('button', { name: 'Add vendor' }).click();
    // The company isn't protected: the save asks to protect it first, and
    // declining saves nothing.
    const protect = page.locator('dialog.protect-dialog');
    await protect.getByText('SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file to save this one.').waitFor();
    await protect.getByRole('button', { name: 'Cancel' }).click();
    await form.getByText('SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file first (Settings → Books → Protection).').waitFor();
    expect(await s.select("SELECT COUNT(*) AS n FROM payees WHERE name = 'Vern Supply'")).toEqual([{ n: 0 }]);
    await form.getByLabel('Tax ID (SSN or EIN, for the 1099)').fill('');
    await form.getByRole('button', { name: 'Add vendor' }).click();
    await page.getByText('Added Vern Supply.').waitFor();
    expect(await s.select("SELECT terms_days, track_1099, tax_id FROM payees WHERE name = 'Vern Supply'")).toEqual([
      { terms_days: 30, track_1099: 1, tax_id: null },
    ]);
  });

  test('a duplicate payee is merged into another from the delete-or-merge dialog', async () => {
    const { page } = s;
    await s.go('Payees', 'Books');
    await page.getByRole('row', { name: /Acme Supply/ }).click();
    const dialog = page.locator('dialog.payee-edit-dialog');
    await dialog.getByRole('button', { name: 'Delete or merge…' }).click();
    const removal = page.locator('dialog.payee-removal-dialog');
    await removal.getByText("It isn't used on any transactions or bank rules, so it can be deleted.").waitFor();
    await removal.getByLabel('Merge into').fill('Vern');
    await page.getByRole('option', { name: /Vern Supply/ }).click();
    await removal.getByRole('button', { name: 'Merge…' }).click();
    await removal.getByRole('button', { name: "Merge into Vern Supply — can't be undone" }).click();
    await page.getByRole('row', { name: /Acme Supply/ }).waitFor({ state: 'detached' });
    expect(await s.select("SELECT COUNT(*) AS n FROM payees WHERE name = 'Acme Supply'")).toEqual([{ n: 0 }]);
  });
});
