import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, test } from 'vitest';
import { emptyContact, importContacts } from '../../src/ledger';
import { errorText } from '../../src/shell';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';
import { pointPageAt } from './page';
import { xlsxWorkbook } from './xlsxFile';

// Bringing another application's lists over in Chromium: a chart of accounts
// as a workbook, customer and vendor lists (twice: the second time adds no
// one), and the year before the start date split into months.
describe('moving lists in', () => {
  const s = ledgerSession();
  const count = async (sql: string) => Number(Object.values((await s.select(sql))[0])[0]);

  test('an account list workbook adds the new accounts with their kinds; the guide shows how to export it', async () => {
    const { page, app } = s;
    await dismissWelcome(page);
    const before = await count('SELECT COUNT(*) FROM accounts');
    const file = join(app.home, 'Account List.xlsx');
    writeFileSync(
      file,
      xlsxWorkbook('Account List', [
        ['Old Books Inc'],
        ['Account List'],
        [],
        ['Account', 'Type', 'Detail type', 'Description'],
        ['1200 · Accounts Receivable (A/R)', 'Accounts receivable (A/R)', '', ''],
        ['Business Checking (4321)', 'Bank', 'Checking', 'Main account'],
        ['Utilities:Gas', 'Expenses', '', ''],
        ['Vehicle:Gas', 'Expenses', '', ''],
        ['Sketchy', 'Unknown thing', '', ''],
        ['Total Expenses', 'Expenses', '', ''],
      ]),
    );
    await s.go('Chart of Accounts', 'Books');
    await page.getByRole('button', { name: 'Import', exact: true }).click();
    const dialog = page.locator('dialog.account-list-import');
    await dialog.getByRole('heading', { name: 'Import your chart of accounts' }).waitFor();
    await dialog.getByRole('button', { name: 'Where do I find this?' }).click();
    await dialog.getByText('Go to Reports and open Account List.').waitFor();
    await dialog.getByLabel('From').selectOption('qbd');
    await dialog.getByText('Choose Reports, then List, then Account Listing.').waitFor();
    await saveScreenshot(page, 'move-in-account-guide');
    await dialog.getByRole('button', { name: 'Hide steps' }).click();
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('3 of 4 to add · 1 already in your books').waitFor();
    expect(await dialog.getByLabel('Add Sketchy').isDisabled()).toBe(true);
    await saveScreenshot(page, 'move-in-account-list');
    await dialog.getByRole('button', { name: 'Add 3 accounts' }).click();
    await page.getByText('Added 3 accounts.').waitFor();
    expect(await count('SELECT COUNT(*) FROM accounts')).toBe(before + 3);
    expect(await s.select("SELECT name, subtype, detail, account_last4 FROM accounts WHERE name IN ('Business Checking', 'Utilities: Gas', 'Vehicle: Gas') ORDER BY name")).toEqual([
      { name: 'Business Checking', subtype: 'bank', detail: 'checking', account_last4: '4321' },
      { name: 'Utilities: Gas', subtype: null, detail: null, account_last4: null },
      { name: 'Vehicle: Gas', subtype: null, detail: null, account_last4: null },
    ]);
    // The same file again finds everything in the books.
    await page.getByRole('button', { name: 'Import', exact: true }).click();
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('0 of 1 to add · 4 already in your books').waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
  });

  const CUSTOMERS = [
    'Customer Contact List',
    ',Customer,Phone Numbers,Email,Full Name,Bill Address,Terms',
    ',"Acme, Inc.",Phone: 555-1234 Mobile: 555-9876,ap@acme.test,Jo Doe,"12 Main St Suite 4 Springfield, IL 62704 USA",Net 30',
    ',Bo Tran,,bo@tran.test,,,',
    ',Cy Ng,555-0000,,,,Due on receipt',
    ',Bo Tran,,,,,',
    ',Total,,,,,',
  ].join('\n');

  test('a customer list adds each customer once; importing it again adds no one', async () => {
    const { page, app } = s;
    await s.write({ sql: "INSERT INTO payees (id, name, email) VALUES (900, 'ACME Inc', NULL)" });
    const file = join(app.home, 'customers.csv');
    writeFileSync(file, CUSTOMERS);
    await s.go('Customers', 'Sales');
    await page.getByRole('button', { name: 'Import or export customers' }).click();
    await page.getByRole('menuitem', { name: 'Import customers…' }).click();
    const dialog = page.locator('dialog.contact-list-import');
    await dialog.getByRole('heading', { name: 'Import customers' }).waitFor();
    await dialog.getByText('Needs a column of names (headed Name, Customer, or Company).', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'Where do I find this?' }).click();
    await dialog.getByText('Go to Reports and open Customer Contact List', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'Hide steps' }).click();
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('3 in the file: 2 new, 1 already in your books (1 gets its missing details filled in). 2 rows skipped (no name, or repeated).').waitFor();
    await dialog.getByText('Acme, Inc. → same as ACME Inc').waitFor();
    await saveScreenshot(page, 'move-in-customers');
    await dialog.getByRole('button', { name: 'Import 3' }).click();
    await page.getByText("Added 2 customers; 1 already in your books marked as customers and given the file's missing details.").waitFor();
    expect(await count('SELECT COUNT(*) FROM payees')).toBe(3);
    expect(await s.select("SELECT name, is_customer, email, phone, mobile, contact_name, address, terms_days FROM payees WHERE id = 900")).toEqual([
      { name: 'ACME Inc', is_customer: 1, email: 'ap@acme.test', phone: '555-1234', mobile: '555-9876', contact_name: 'Jo Doe', address: '12 Main St Suite 4\nSpringfield, IL 62704', terms_days: 30 },
    ]);

    await page.getByRole('button', { name: 'Import or export customers' }).click();
    await page.getByRole('menuitem', { name: 'Import customers…' }).click();
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('3 in the file: 2 new', { exact: false }).waitFor({ state: 'detached' }).catch(() => undefined);
    await dialog.getByText('3 in the file: 0 new, 3 already in your books. 2 rows skipped (no name, or repeated).').waitFor();
    await dialog.getByText('Everything in this file is already in your books.').waitFor();
    await dialog.getByRole('button', { name: 'Import 3' }).click();
    await page.getByText("Added 0 customers; 3 already in your books marked as customers and given the file's missing details.").waitFor();
    expect(await count('SELECT COUNT(*) FROM payees')).toBe(3);
  });

  test('a vendor list marks a customer of the same name as a vendor too', async () => {
    const { page, app } = s;
    const file = join(app.home, 'vendors.csv');
    writeFileSync(file, 'Vendor,Email,1099\nCy Ng,cy@ng.test,Yes\nPaper Co,,\n');
    await s.go('Vendors', 'Purchases');
    await page.getByRole('button', { name: 'Import or export vendors' }).click();
    await page.getByRole('menuitem', { name: 'Import vendors…' }).click();
    const dialog = page.locator('dialog.contact-list-import');
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('2 in the file: 1 new, 1 already in your books (1 gets its missing details filled in).').waitFor();
    await dialog.getByRole('button', { name: 'Import 2' }).click();
    await page.getByText("Added 1 vendor; 1 already in your books marked as vendors and given the file's missing details.").waitFor();
    expect(await s.select("SELECT name, is_customer, is_vendor, track_1099, email FROM payees WHERE name IN ('Cy Ng', 'Paper Co') ORDER BY name")).toEqual([
      { name: 'Cy Ng', is_customer: 1, is_vendor: 1, track_1099: 1, email: 'cy@ng.test' },
      { name: 'Paper Co', is_customer: 0, is_vendor: 1, track_1099: 0, email: null },
    ]);
  });

  test('a profit and loss by month splits the year so far into months; the balance sheet stays the same', async () => {
    const { page, app } = s;
    const equity = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    const [sales, supplies] = (await s.select("SELECT id FROM accounts WHERE name IN ('Sales', 'Office Supplies') ORDER BY name DESC")).map((r) => r.id as number);
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '3800', 'Opening Balance Equity', 'equity')", params: [equity] },
      { sql: "INSERT INTO settings (key, value) VALUES ('books_start', '2025-04-01')" },
    );
    await s.save({
      kind: 'journal', date: '2025-03-31', memo: 'Opening balance: year so far',
      splits: [{ accountId: sales, amount: -150000 }, { accountId: supplies, amount: 32500 }, { accountId: equity, amount: 117500 }],
    });
    const balances = () =>
      s.select(
        `SELECT a.name, a.type, SUM(sp.amount) AS total FROM splits sp JOIN transactions t ON t.id = sp.transaction_id
           JOIN accounts a ON a.id = sp.account_id WHERE t.date <= '2025-03-31' GROUP BY a.id ORDER BY a.name`,
      );
    const before = await balances();
    const file = join(app.home, 'Profit and Loss by Month.csv');
    writeFileSync(
      file,
      [
        'Profit and Loss by Month',
        '"January - March, 2025"',
        ',Jan 2025,Feb 2025,Mar 2025,Total',
        'Income,,,,',
        'Sales,"1,000.00",500.00,0.00,"1,500.00"',
        'Total Income,"1,000.00",500.00,0.00,"1,500.00"',
        'Gross Profit,"1,000.00",500.00,0.00,"1,500.00"',
        'Expenses:Office Supplies,100.00,,225.00,325.00',
        'Net Income,900.00,500.00,-225.00,"1,175.00"',
      ].join('\n'),
    );
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: 'Split the year before your start date into months…' }).click();
    const dialog = page.locator('dialog.pl-history-import');
    await dialog.getByRole('heading', { name: 'The year so far, month by month' }).waitFor();
    await dialog.getByRole('button', { name: 'Where do I find this?' }).click();
    await dialog.getByText('Display columns by Months', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'Hide steps' }).click();
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('3 months (Jan 2025 to Mar 2025) · 2 accounts matched').waitFor();
    await dialog.getByText('Every account adds up to the year so far. Each month becomes one opening entry dated its last day.').waitFor();
    await saveScreenshot(page, 'move-in-pl-by-month');
    await dialog.getByRole('button', { name: 'Split into months' }).click();
    await page.getByText('Split the year so far into 3 months, Jan 2025 to Mar 2025. Balances on 03/31/2025 are the same.').waitFor();
    expect(await balances()).toEqual(before);
    expect(await s.select("SELECT date, memo FROM transactions WHERE memo LIKE 'Opening balance%' ORDER BY date")).toEqual([
      { date: '2025-01-31', memo: 'Opening balance: January 2025 results' },
      { date: '2025-02-28', memo: 'Opening balance: February 2025 results' },
      { date: '2025-03-31', memo: 'Opening balance: March 2025 results' },
    ]);
    expect(await s.select("SELECT value FROM settings WHERE key = 'history_from'")).toEqual([{ value: '2025-01' }]);

    // A second split replaces the months it made before: the same books again.
    const months = await s.select('SELECT t.date, sp.account_id, sp.amount FROM splits sp JOIN transactions t ON t.id = sp.transaction_id ORDER BY 1, 2');
    await page.getByRole('button', { name: 'Split the year before your start date into months…' }).click();
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('in place of the months brought in before', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'Split into months' }).click();
    await page.getByText('Split the year so far into 3 months', { exact: false }).waitFor();
    await dialog.waitFor({ state: 'detached' });
    expect(await s.select('SELECT t.date, sp.account_id, sp.amount FROM splits sp JOIN transactions t ON t.id = sp.transaction_id ORDER BY 1, 2')).toEqual(months);
  });

  test('an employee list brings names, dates and pay; the second time only fills in', async () => {
    const { page, app } = s;
    await dismissWelcome(page);
    const file = join(app.home, 'employees.csv');
    writeFileSync(file, 'Employee,Hire Date,Pay Rate,Job Title\n"Smith, John A",03/15/2024,25.00/hr,\nJane Roe Jr.,,"52,000",Manager\n');
    await s.go('Employees', 'Payroll');
    await page.getByRole('button', { name: 'Import or export employees' }).click();
    await page.getByRole('menuitem', { name: 'Import employees…' }).click();
    const dialog = page.locator('dialog.contact-list-import');
    await dialog.getByRole('heading', { name: 'Import employees' }).waitFor();
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('2 in the file: 2 new.').waitFor();
    await saveScreenshot(page, 'move-in-employees');
    await dialog.getByRole('button', { name: 'Import 2' }).click();
    await page.getByText('Added 2 employees.').waitFor();
    const employees = () =>
      s.select(`SELECT p.name, p.is_employee, e.first_name, e.middle_name, e.last_name, e.suffix, e.hire_date, e.job_title, i.kind, i.rate
                  FROM payees p JOIN employees e ON e.payee_id = p.id JOIN employee_pay_items i ON i.payee_id = p.id ORDER BY p.name`);
    const first = await employees();
    expect(first).toEqual([
      { name: 'Jane Roe Jr.', is_employee: 1, first_name: 'Jane', middle_name: null, last_name: 'Roe', suffix: 'Jr.', hire_date: null, job_title: 'Manager', kind: 'salary', rate: 5200000 },
      { name: 'Smith, John A', is_employee: 1, first_name: 'John', middle_name: 'A', last_name: 'Smith', suffix: null, hire_date: '2024-03-15', job_title: null, kind: 'hourly', rate: 2500 },
    ]);
    await page.getByRole('button', { name: 'Import or export employees' }).click();
    await page.getByRole('menuitem', { name: 'Import employees…' }).click();
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('2 in the file: 0 new, 2 already in your books.').waitFor();
    await dialog.getByRole('button', { name: 'Import 2' }).click();
    await page.getByText("Added 0 employees; 2 already in your books marked as employees and given the file's missing details.").waitFor();
    expect(await employees()).toEqual(first);
  });

  test('a product list export brings categories from its names and names the income accounts it lacks', async () => {
    const { page, app } = s;
    await dismissWelcome(page);
    const file = join(app.home, 'ProductServiceList.xlsx');
    writeFileSync(
      file,
      xlsxWorkbook('Products', [
        ['Product/Service Name', 'Sales Description', 'Sales Price/Rate', 'Income Account', 'Taxable', 'Type'],
        ['Hardware:Hinge', 'Brass hinge', 4.5, 'Sales', 'Yes', 'Non-inventory'],
        ['Hardware:Hook', '', 2, 'Equipment Rental', 'No', 'Inventory'],
        ['Design', 'Garden design', 95, 'Sales', 'No', 'Service'],
        ['Total', '', '', '', '', ''],
      ]),
    );
    await s.go('Products & services', 'Sales');
    await page.getByRole('button', { name: 'Import or export products and services' }).click();
    await page.getByRole('menuitem', { name: 'Import products and services…' }).click();
    const dialog = page.locator('dialog.import-products');
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('3 in the file: 3 new.').waitFor();
    await dialog.getByText(/^Income accounts not in your books: Equipment Rental\. Their products go to /).waitFor();
    await saveScreenshot(page, 'move-in-products');
    await dialog.getByRole('button', { name: 'Import 3' }).click();
    await page.getByText('Added 3 products and services.').waitFor();
    expect(await s.select("SELECT name, category, description, price, kind, taxable FROM products WHERE name IN ('Hinge', 'Hook', 'Design') ORDER BY name")).toEqual([
      { name: 'Design', category: null, description: 'Garden design', price: 9500, kind: 'service', taxable: 0 },
      { name: 'Hinge', category: 'Hardware', description: 'Brass hinge', price: 450, kind: 'product', taxable: 1 },
      { name: 'Hook', category: 'Hardware', description: null, price: 200, kind: 'product', taxable: 0 },
    ]);
  });

  test('a contact import that fails part-way leaves every payee as it was', async () => {
    // The page's own writer, run here against the same back end: the second
    // vendor's tax id can't be protected in books that aren't protected yet.
    pointPageAt(s.app);
    const before = await s.select('SELECT id, name, is_vendor, email FROM payees ORDER BY id');
    const items = [
      { contact: { ...emptyContact('Fresh Vendor'), email: 'fresh@vendor.test' }, targetId: null },
      { contact: { ...emptyContact('Bo Tran'), email: 'bo@new.test' }, targetId: null, overwrite: true },
      { contact: { ...emptyContact('Taxed Vendor'), taxId: '98-7654321' }, targetId: null },
    ];
    const failure = await importContacts('vendor', items).then(() => null, (e: unknown) => errorText(e));
    expect(failure).toMatch(/^[A-Z].*\.$/);
    expect(await s.select('SELECT id, name, is_vendor, email FROM payees ORDER BY id')).toEqual(before);
  });
});

// A split the back end refuses (its first month lies in closed books) leaves
// the books as they were: the Opening Balance Equity account the run made
// for it is taken back too.
describe('a refused month-by-month split', () => {
  const s = ledgerSession();

  test('says "Nothing was changed" and keeps no account it added', async () => {
    const { page, app } = s;
    await dismissWelcome(page);
    const [sales, supplies] = (await s.select("SELECT id FROM accounts WHERE name IN ('Sales', 'Office Supplies') ORDER BY name DESC")).map((r) => r.id as number);
    await s.write(
      { sql: "INSERT INTO settings (key, value) VALUES ('books_start', '2025-04-01')" },
      { sql: "INSERT INTO settings (key, value) VALUES ('closing_date', '2025-02-15')" },
    );
    await s.save({
      kind: 'journal', date: '2025-03-31', memo: 'Opening balance: year so far',
      splits: [{ accountId: sales, amount: -50000 }, { accountId: supplies, amount: 50000 }],
    });
    const accounts = await s.select('SELECT id, name FROM accounts ORDER BY id');
    const entries = await s.select('SELECT t.id, t.date, sp.account_id, sp.amount FROM transactions t JOIN splits sp ON sp.transaction_id = t.id ORDER BY 1, 3');
    const file = join(app.home, 'pl.csv');
    writeFileSync(file, ',Jan 2025,Feb 2025,Mar 2025\nSales,500.00,0,0\nOffice Supplies,0,0,500.00\n');
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: 'Split the year before your start date into months…' }).click();
    const dialog = page.locator('dialog.pl-history-import');
    await dialog.locator('input[type="file"]').setInputFiles(file);
    await dialog.getByText('Every account adds up to the year so far.', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'Split into months' }).click();
    await dialog.getByText(/^Nothing was changed: The books are closed through /).waitFor();
    await saveScreenshot(page, 'move-in-pl-refused');
    expect(await s.select('SELECT id, name FROM accounts ORDER BY id')).toEqual(accounts);
    expect(await s.select('SELECT t.id, t.date, sp.account_id, sp.amount FROM transactions t JOIN splits sp ON sp.transaction_id = t.id ORDER BY 1, 3')).toEqual(entries);
    expect(await s.select("SELECT value FROM settings WHERE key = 'history_from'")).toEqual([]);
  });
});
