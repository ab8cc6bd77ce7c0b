import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// The sales pages in Chromium, tried as a new user would: a sales tax rate
// and filing settings set on the Sales tax page, a taxed invoice (seeded
// through the bridge) filed in its quarter and its tax paid; a week of hours
// typed into the timesheet; a customer's statement with its balance brought
// forward.
const SALES_TAX_PAYABLE = 7;

const isoDaysAgo = (days: number) => {
  const date = new Date();
  date.setDate(date.getDate() - days);
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
};

describe('sales pages', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};

  const seed = async () => {
    if (ids.acme) return;
    for (const name of ['acme', 'wes', 'checking']) ids[name] = (await s.ok('new_row_id', { table: name === 'checking' ? 'accounts' : 'payees' })) as number;
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [ids.checking] },
      { sql: 'INSERT INTO payees (id, name, is_customer) VALUES ($1, $2, 1)', params: [ids.acme, 'Acme'] },
      { sql: 'INSERT INTO payees (id, name, is_employee) VALUES ($1, $2, 1)', params: [ids.wes, 'Wes Dunn'] },
    );
  };

  test('a rate of 7.25% filed quarterly: the May invoice is Q2 2025, due 2025-07-20, and its 1.45 is paid', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    await s.go('Sales tax', 'Sales');
    await page.getByRole('heading', { name: 'Sales tax', exact: true }).waitFor();
    await page.getByText('No tax rates yet.', { exact: false }).waitFor();

    await page.getByRole('button', { name: 'New tax rate' }).click();
    let dialog = page.locator('dialog[open]');
    await dialog.getByLabel('Name').fill('State');
    await dialog.getByLabel('Rate (%)').fill('7.25');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Added State.').waitFor();
    await page.getByRole('cell', { name: 'State Default' }).waitFor();
    expect(await page.locator('tr', { hasText: 'State' }).locator('td').nth(1).textContent()).toBe('7.25%');

    await page.getByRole('button', { name: 'Filing settings' }).click();
    dialog = page.locator('dialog[open]');
    await dialog.getByLabel('You file').selectOption('quarterly');
    await dialog.getByLabel('Due on day').fill('20');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Saved filing settings.').waitFor();

    const [rate] = (await s.select("SELECT id FROM tax_rates WHERE name = 'State'")) as { id: number }[];
    await s.save({
      kind: 'invoice', date: '2025-05-14', reference: '1045', payeeId: ids.acme,
      splits: [
        { accountId: STARTER.receivable, amount: 2144 },
        { accountId: STARTER.sales, amount: -1999, memo: 'Widget', quantity: 1, unitPrice: 1999, taxable: true },
        { accountId: SALES_TAX_PAYABLE, amount: -145, memo: 'Sales tax', taxRateId: rate.id },
      ],
    });
    await s.go('Time', 'Sales');
    await s.go('Sales tax', 'Sales');
    const quarter = page.locator('tr', { has: page.getByRole('cell', { name: 'Q2 2025', exact: true }) });
    await quarter.waitFor();
    expect((await quarter.locator('td').allTextContents()).slice(0, 6)).toEqual(['Q2 2025', '2025-07-20', '1.45', '0.00', '1.45', 'Overdue']);
    await page.getByText('Quarterly · due the 20th · Accrual basis').waitFor();

    await quarter.getByRole('button', { name: 'Record payment' }).click();
    dialog = page.locator('dialog[open]');
    await dialog.getByText('Q2 2025 · tax 1.45 · balance 1.45').waitFor();
    expect(await dialog.getByLabel('Amount').inputValue()).toBe('1.45');
    await dialog.getByLabel('Paid to').fill('State Comptroller');
    await saveScreenshot(page, 'sales-tax-payment');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Recorded 1.45 paid for Q2 2025.').waitFor();
    await expect.poll(async () => (await quarter.locator('td').allTextContents()).slice(3, 6)).toEqual(['1.45', '0.00', 'Paid']);

    const [payment] = (await s.select(
      `SELECT p.period_start, p.period_end, t.kind, t.memo, y.name AS payee,
              (SELECT group_concat(line, ' ') FROM (SELECT s.account_id || ':' || s.amount AS line FROM splits s WHERE s.transaction_id = t.id ORDER BY s.id)) AS splits
         FROM sales_tax_payments p JOIN transactions t ON t.id = p.transaction_id LEFT JOIN payees y ON y.id = t.payee_id`,
    )) as Record<string, unknown>[];
    expect(payment).toEqual({
      period_start: '2025-04-01', period_end: '2025-06-30', kind: 'expense', memo: 'Sales tax 2025-04-01 to 2025-06-30',
      payee: 'State Comptroller', splits: `${ids.checking}:-145 ${SALES_TAX_PAYABLE}:145`,
    });
  });

  test('a week of hours typed into the timesheet is saved, changed and cleared', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    await s.go('Time', 'Sales');
    await page.getByRole('tab', { name: 'Timesheet' }).click();
    await page.getByLabel('Who').selectOption({ label: 'Wes Dunn' });
    await page.getByText('Wes Dunn has no hourly pay', { exact: false }).waitFor();
    const grid = page.locator('table.timesheet-grid');
    await grid.getByLabel('Customer').first().selectOption({ label: 'Acme' });
    const cell = (day: number, row = 1) => grid.locator(`tbody tr:nth-child(${row}) input.hours`).nth(day);
    await cell(0).fill('1:30');
    await cell(1).fill('2');
    await cell(2).fill('1:75');
    await page.getByRole('button', { name: 'Save week' }).click();
    await page.getByText("Some hours aren't readable. Type them like 1.5, 1:30 or 90m.").waitFor();
    expect(await s.select('SELECT COUNT(*) AS n FROM time_entries')).toEqual([{ n: 0 }]);

    await cell(2).fill('');
    await page.locator('tfoot').getByText('3.5', { exact: true }).waitFor();
    await saveScreenshot(page, 'timesheet');
    await page.getByRole('button', { name: 'Save week' }).click();
    await page.getByText(/^Saved the week of /).waitFor();
    expect(await s.select('SELECT customer_id, minutes, billable FROM time_entries ORDER BY date')).toEqual([
      { customer_id: ids.acme, minutes: 90, billable: 1 },
      { customer_id: ids.acme, minutes: 120, billable: 1 },
    ]);

    // The saved row now shows its customer as text; Monday cleared, Tuesday changed.
    await grid.getByRole('cell', { name: 'Acme', exact: true }).waitFor();
    await cell(0).fill('0');
    await cell(1).fill('2.25');
    await page.getByRole('button', { name: 'Save week' }).click();
    await expect.poll(() => s.select('SELECT minutes FROM time_entries')).toEqual([{ minutes: 135 }]);
    await page.getByRole('button', { name: 'Save week' }).click();
    await page.getByText('Nothing changed.').waitFor();
  });

  test("a customer's statement brings earlier activity forward", async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    const invoice = (date: string, reference: string, amount: number) =>
      s.save({
        kind: 'invoice', date, reference, payeeId: ids.acme,
        splits: [{ accountId: STARTER.receivable, amount }, { accountId: STARTER.sales, amount: -amount }],
      });
    await invoice(isoDaysAgo(120), '2001', 10_000);
    const recent = await invoice(isoDaysAgo(10), '2002', 2_500);
    await s.save({
      kind: 'payment', date: isoDaysAgo(5), reference: 'CHK 9', payeeId: ids.acme,
      splits: [{ accountId: ids.checking, amount: 5_000 }, { accountId: STARTER.receivable, amount: -5_000 }],
      applications: [{ invoiceId: recent, amount: 2_500 }],
    });

    await s.go('Customers', 'Sales');
    await page.getByRole('button', { name: 'Actions for Acme' }).click();
    await page.getByRole('menuitem', { name: 'Statement' }).click();
    const activity = page.getByRole('table', { name: 'Activity' });
    await activity.waitFor();
    const rows = async () => (await activity.locator('tbody tr').allTextContents()).map((t) => t.replace(/\d\d\/\d\d\/\d{4}/, 'DATE'));
    // The invoice 2,001 of the test before and the 1045 of the first test are older than 90 days.
    await expect.poll(rows).toEqual(['DATEBalance forward121.44', 'DATEInvoice 200225.00146.44', 'DATEPayment, thank you−50.0096.44']);
    await page.getByText('Activity from', { exact: false }).waitFor();
    expect(await page.locator('.amount-due').textContent()).toBe('Amount due $96.44');
    await saveScreenshot(page, 'statement');

    await page.getByLabel('Period').selectOption({ label: 'All activity' });
    await expect.poll(async () => (await rows()).length).toBe(4);
    expect(await activity.getByText('Balance forward').count()).toBe(0);
    expect(await page.getByText('Activity from').count()).toBe(0);
  });

  test('a project that cost more than it made shows its loss; done projects hide until asked for', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    await s.go('Projects', 'Sales');
    await page.getByText('No projects yet.', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'New project' }).click();
    let dialog = page.locator('dialog[open]');
    await dialog.getByLabel('Name').fill('Smith kitchen');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.getByText('Choose the customer this job is for.').waitFor();
    await dialog.getByLabel('Customer').selectOption({ label: 'Acme' });
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Added Smith kitchen.').waitFor();

    const [project] = (await s.select("SELECT id FROM projects WHERE name = 'Smith kitchen'")) as { id: number }[];
    await s.save({
      kind: 'journal', date: '2025-06-01',
      splits: [{ accountId: STARTER.sales, amount: -100_000, projectId: project.id }, { accountId: STARTER.officeSupplies, amount: 125_000, projectId: project.id }, { accountId: ids.checking, amount: -25_000 }],
    });
    await s.go('Time', 'Sales');
    await s.go('Projects', 'Sales');
    const row = page.locator('tr', { hasText: 'Smith kitchen' });
    await expect.poll(async () => (await row.locator('td').allTextContents()).slice(0, 6)).toEqual(['Smith kitchen', 'Acme', '1,000.00', '1,250.00', '(250.00)', '—']);
    expect(await row.locator('td.negative').count()).toBe(1);

    // The project's profit and loss runs from its first line to today, and
    // ending the focus gives back the period the report had.
    await row.click();
    await page.getByRole('heading', { name: 'Profit & Loss' }).waitFor();
    await page.getByText('Showing Acme: Smith kitchen since 06/01/2025.').waitFor();
    await page.getByRole('row', { name: /^Total income 1,000\.00/ }).waitFor();
    await page.getByRole('row', { name: /^Total expenses 1,250\.00/ }).waitFor();
    await page.getByRole('row', { name: /^Net loss \(?\$250\.00/ }).waitFor();
    await page.locator('.highlight-note').getByRole('button', { name: 'Clear' }).click();
    await expect.poll(() => page.getByText('Showing Acme: Smith kitchen').count()).toBe(0);
    await s.go('Projects', 'Sales');

    await page.getByRole('button', { name: 'More for Smith kitchen' }).click();
    await page.getByRole('menuitem', { name: 'Edit' }).click();
    dialog = page.locator('dialog[open]');
    await dialog.getByLabel('Done (hidden when choosing a project for new lines; its numbers stay)').check();
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Saved Smith kitchen.').waitFor();
    expect(await row.count()).toBe(0);
    await page.getByLabel('Show done (1)').check();
    await row.getByText('Done').waitFor();
  });

  test('the time report groups the hours by customer, then by person', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await seed();
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: /^Time/ }).first().click();
    await page.getByRole('heading', { name: 'Time', exact: true }).waitFor();
    await page.getByLabel('Only unbilled time, any date').check();
    await page.getByText(/^Unbilled through /).waitFor();
    await page.getByLabel('Then by').selectOption({ label: 'Person' });
    const acme = page.locator('tr.time-group', { hasText: 'Acme' });
    await acme.waitFor();
    // The timesheet walk left 2.25 billable hours for Acme this week, unpriced.
    expect((await acme.locator('td').allTextContents()).slice(1)).toEqual(['', '2.25', '', '2.25', '']);
    await page.getByText("2.25 unbilled hours have no service price and aren't included in the total.").waitFor();
    await acme.click();
    await page.locator('tr.time-group.depth-1', { hasText: 'Wes Dunn' }).waitFor();
  });
});

