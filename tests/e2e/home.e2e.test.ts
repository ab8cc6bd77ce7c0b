import { describe, expect, test } from 'vitest';
import { addDays, formatDate, MONTH_NAMES, today } from '../../src/format';
import { monthToDate } from '../../src/home/figures';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// Home in Chromium on a small company: the balance cards with their hints,
// the month so far against last month, what needs attention, the cash flow
// and the set-up checklist, as a new user meets them.
describe('Home', () => {
  const s = ledgerSession();
  const day = today();
  const mtd = monthToDate(day);

  const figure = (name: string) => s.page.getByRole('button', { name, exact: true });

  test('shows the balances, the month so far, the overdue invoice, the bill due this week and where to start', async () => {
    const { page } = s;
    await dismissWelcome(page);
    const id = async (table: string) => (await s.ok('new_row_id', { table })) as number;
    const [checking, ann, acme] = [await id('accounts'), await id('payees'), await id('payees')];
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, institution) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'First Bank')", params: [checking] },
      { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Ann Lee', 1)", params: [ann] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Acme Supply', 1)", params: [acme] },
      { sql: "UPDATE company SET address = '12 Harbor Road, Portland' WHERE id = 1" },
      // Books kept here since last month (the older invoice came with them).
      { sql: "INSERT INTO settings (key, value) VALUES ('books_start', $1)", params: [mtd.previousFrom] },
    );
    const { sales, officeSupplies: supplies, receivable, payable } = STARTER;
    const bank = (amount: number, other: number) => [{ accountId: checking, amount }, { accountId: other, amount: -amount }];
    await s.save({ kind: 'deposit', date: mtd.from, splits: bank(1000_00, sales) });
    await s.save({ kind: 'deposit', date: mtd.previousFrom, splits: bank(800_00, sales) });
    await s.save({ kind: 'expense', date: mtd.from, splits: bank(-300_00, supplies) });
    await s.save({ kind: 'expense', date: mtd.previousFrom, splits: bank(-400_00, supplies) });
    const overdue = await s.save({
      kind: 'invoice', date: addDays(day, -70), dueDate: addDays(day, -40), reference: '1001', payeeId: ann,
      splits: [{ accountId: receivable, amount: 500_00 }, { accountId: sales, amount: -500_00 }],
    });
    await s.save({
      kind: 'payment', date: addDays(day, -65), payeeId: ann, splits: bank(200_00, receivable), applications: [{ invoiceId: overdue, amount: 200_00 }],
    });
    await s.save({
      kind: 'invoice', date: day, dueDate: addDays(day, 30), reference: '1002', payeeId: ann,
      splits: [{ accountId: receivable, amount: 800_00 }, { accountId: sales, amount: -800_00 }],
    });
    const bill = await s.save({
      kind: 'bill', date: day, dueDate: addDays(day, 3), reference: 'B-7', payeeId: acme,
      splits: [{ accountId: payable, amount: -250_00 }, { accountId: supplies, amount: 250_00 }],
    });
    await s.write({
      sql: 'INSERT INTO scheduled_payments (id, bill_id, pay_from_account_id, pay_date, amount) VALUES ($1, $2, $3, $4, 25000)',
      params: [await id('scheduled_payments'), bill, checking, addDays(day, 3)],
    });

    // Home loads again each time it is shown.
    await s.go('Journal', 'Books');
    await s.go('Home');
    await page.getByRole('heading', { name: 'Home' }).waitFor();

    const cards = [
      ['Cash on hand', '$1,300.00', 'Checking and savings'],
      ['Owed to you', '$1,100.00', '$300.00 overdue'],
      ['You owe', '$250.00', '$250.00 due within a week'],
    ];
    for (const [name, value, hint] of cards) {
      await expect.poll(() => figure(name).textContent()).toBe(`${name}${value}${hint}`);
    }
    expect(await page.getByRole('group', { name: 'Balances' }).getByRole('button').count()).toBe(3);

    const month = page.getByRole('region', { name: 'The month so far' });
    await month.getByRole('heading', { name: MONTH_NAMES[Number(day.slice(5, 7)) - 1] }).waitFor();
    await month.getByText(`${mtd.whole ? 'The whole month' : mtd.label}, compared with ${mtd.previousLabel}`).waitFor();
    // 1,800.00 against 800.00; 550.00 against 400.00; 1,250.00 against 400.00.
    for (const [name, value, hint] of [
      ['Income', '$1,800.00', '▲ 125% vs last month'],
      ['Expenses', '$550.00', '▲ 38% vs last month'],
      ['Net profit', '$1,250.00', '▲ 213% vs last month'],
    ]) {
      expect(await month.getByRole('button', { name, exact: true }).textContent()).toBe(`${name}${value}${hint}`);
    }

    const attention = page.getByRole('region', { name: 'Needs attention' });
    await attention.getByText(`Overdue since ${formatDate(addDays(day, -40))} · Ann Lee · invoice 1001`).waitFor();
    await attention.getByText(`Bill payment ${formatDate(addDays(day, 3))} · Acme Supply · B-7`).waitFor();
    expect(await attention.locator('.attention-amount').allTextContents()).toEqual(['$250.00', '$300.00']);

    const checklist = page.getByRole('region', { name: 'Where to start' });
    await checklist.getByText('3 of 7 done ·').waitFor();
    expect(await checklist.locator('.setup-step.done .setup-title').allTextContents()).toEqual([
      'Add your company details',
      'Add your bank and credit card accounts',
      'Add customers and vendors (if it applies)',
    ]);
    expect(await checklist.locator('.setup-step.next .setup-title').textContent()).toBe('Import your bank transactions');
    await page.getByRole('region', { name: 'Cash flow' }).getByText("Bank accounts since your books started. Transfers between your own accounts aren't counted.").waitFor();
    await saveScreenshot(page, 'home-dashboard');
    await page.getByRole('region', { name: 'Cash flow' }).scrollIntoViewIfNeeded();
    await saveScreenshot(page, 'home-dashboard-lower');

    await page.getByRole('region', { name: 'Cash flow' }).getByRole('button', { name: 'Show table' }).click();
    const table = page.locator('table.cash-flow-table');
    await table.waitFor();
    expect(await table.locator('thead th').allTextContents()).toEqual(['Month', 'Money in', 'Money out', 'Net', 'Expected in', 'Expected out']);
    await saveScreenshot(page, 'home-cash-flow-table');
  });

  test('skipping the import skips the review; Undo on the review brings both back', async () => {
    const checklist = s.page.getByRole('region', { name: 'Where to start' });
    const step = (title: string) => checklist.locator('.setup-step', { hasText: title });
    await step('Import your bank transactions').getByRole('button', { name: 'Skip' }).click();
    await step('Review and categorize them').getByText('Skipped ·').waitFor();
    await step('Import your bank transactions').getByText('Skipped ·').waitFor();
    await checklist.getByText('5 of 7 done ·').waitFor();
    expect(await s.select("SELECT value FROM settings WHERE key = 'setup_skipped'")).toEqual([{ value: '["import"]' }]);
    await saveScreenshot(s.page, 'home-checklist-skipped');
    await step('Review and categorize them').getByRole('button', { name: 'Undo' }).click();
    await checklist.getByText('3 of 7 done ·').waitFor();
    expect(await s.select("SELECT value FROM settings WHERE key = 'setup_skipped'")).toEqual([{ value: '[]' }]);
  });

  test('the contacts step opens its dialog, and the moving-in link opens that page', async () => {
    const { page } = s;
    const checklist = page.getByRole('region', { name: 'Where to start' });
    await checklist.getByRole('button', { name: 'Add customers and vendors' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Add customers and vendors' }).waitFor();
    await dialog.getByRole('button', { name: 'Customer list…' }).waitFor();
    await dialog.getByRole('button', { name: 'Done' }).click();
    await dialog.waitFor({ state: 'detached' });

    await checklist.getByText('Moving from QuickBooks or another app?').waitFor();
    await checklist.getByRole('button', { name: "Here's how to bring everything over" }).click();
    await page.getByRole('heading', { name: 'Moving from another app' }).waitFor();
    await s.go('Home');
    await checklist.waitFor();
  });

  test('a card opens the report behind it with its accounts highlighted, and Home is one click back', async () => {
    const { page } = s;
    await figure('Cash on hand').click();
    await page.getByText('Highlighted: the accounts in “Cash on hand”.').waitFor();
    await page.locator('table.statement tr.highlighted', { hasText: 'Checking' }).waitFor();
    await s.go('Home');
    await page.getByRole('region', { name: 'The month so far' }).getByRole('button', { name: 'Income', exact: true }).click();
    await page.getByText('Highlighted: the accounts in “Income”.').waitFor();
  });

  test('products sold without a cost estimate are listed; "Costs nothing" settles one and "Still right" the other', async () => {
    const { page } = s;
    const id = async (table: string) => (await s.ok('new_row_id', { table })) as number;
    const [widget, gadget] = [await id('products'), await id('products')];
    await s.write(
      { sql: "INSERT INTO products (id, name, price) VALUES ($1, 'Widget', 2500)", params: [widget] },
      { sql: "INSERT INTO products (id, name, price, cost, cost_checked_on) VALUES ($1, 'Gadget', 4000, 1250, '2024-01-10')", params: [gadget] },
    );
    const ann = (await s.select("SELECT id FROM payees WHERE name = 'Ann Lee'"))[0].id;
    await s.save({
      kind: 'invoice', date: addDays(day, -5), dueDate: addDays(day, 25), reference: '1003', payeeId: ann,
      splits: [
        { accountId: STARTER.receivable, amount: 130_00 },
        { accountId: STARTER.sales, amount: -50_00, productId: widget, quantity: 2 },
        { accountId: STARTER.sales, amount: -80_00, productId: gadget, quantity: 2 },
      ],
    });
    await s.go('Journal', 'Books');
    await s.go('Home');
    const attention = page.getByRole('region', { name: 'Needs attention' });
    // Gadget sold more, so it comes first.
    await attention.getByRole('button', { name: '▸ 2 products need a cost estimate added or checked' }).click();
    expect(await attention.locator('.attention-nested .attention-text').allTextContents()).toEqual([
      'Check the cost estimate for Gadget$12.50 each · last updated 01/10/2024',
      'Add a cost estimate for WidgetLets reports show what each sale earned',
    ]);
    await saveScreenshot(page, 'home-product-costs');
    await attention.locator('.attention-item', { hasText: 'Widget' }).getByRole('button', { name: 'Costs nothing' }).click();
    await attention.getByText('Check the cost estimate for Gadget').waitFor();
    await attention.getByText('Add a cost estimate for Widget').waitFor({ state: 'detached' });
    await attention.getByRole('button', { name: 'Still right' }).click();
    await attention.getByText('Check the cost estimate for Gadget').waitFor({ state: 'detached' });
    expect(await s.select('SELECT name, no_material_cost, cost, cost_checked_on FROM products ORDER BY name')).toEqual([
      { name: 'Gadget', no_material_cost: 0, cost: 1250, cost_checked_on: day },
      { name: 'Widget', no_material_cost: 1, cost: null, cost_checked_on: null },
    ]);
  });

  test('"Yes, track inventory" turns inventory on with the accounts it needs and asks for the starting quantities', async () => {
    const { page } = s;
    const checklist = page.getByRole('region', { name: 'Where to start' });
    await checklist.getByRole('button', { name: 'Yes, track inventory' }).click();
    // The starter chart's Cost of Goods Sold serves; only the stock account is new.
    await page.getByText('Inventory tracking is on (added an Inventory Asset account).').waitFor();
    await page.locator('dialog[open]').waitFor();
    await saveScreenshot(page, 'home-inventory-on');
    await page.keyboard.press('Escape');
    await checklist.getByText('4 of 7 done ·').waitFor();
    expect(await s.select("SELECT value FROM settings WHERE key = 'inventory'")).toEqual([{ value: '1' }]);
  });

  test("on a shared company's second computer a due automatic transaction waits to be created from Home", async () => {
    const { page } = s;
    const template = JSON.stringify({
      kind: 'expense', payeeId: null, memo: 'Cleaning',
      splits: [{ accountId: (await s.select("SELECT id FROM accounts WHERE name = 'Checking'"))[0].id, amount: -45_00 }, { accountId: STARTER.officeSupplies, amount: 45_00 }],
      dueDays: null,
    });
    await s.write(
      {
        sql: "INSERT INTO recurring (id, name, kind, template, frequency, start_date, next_date, mode) VALUES (5, 'Cleaning', 'expense', $1, 'monthly', $2, $2, 'auto')",
        params: [template, day],
      },
      { sql: 'UPDATE sync_device SET number = 3 WHERE id = 1' },
    );
    await s.go('Journal', 'Books');
    await s.go('Home');
    const row = page.getByRole('region', { name: 'Needs attention' }).locator('.attention-item', { hasText: 'Due today · Cleaning · Expense for $45.00' });
    await row.waitFor();
    expect(await s.select("SELECT COUNT(*) AS made FROM transactions WHERE memo = 'Cleaning'")).toEqual([{ made: 0 }]);
    await row.getByRole('button', { name: 'Create' }).click();
    await page.getByRole('heading', { name: /^Expense/ }).waitFor();
    expect(await s.select("SELECT COUNT(*) AS made FROM transactions WHERE memo = 'Cleaning'")).toEqual([{ made: 1 }]);
  });

  test('at the narrowest window nothing runs off the side', async () => {
    const { page } = s;
    await s.go('Home');
    await page.getByRole('region', { name: 'Needs attention' }).waitFor();
    await page.setViewportSize({ width: 760, height: 700 });
    try {
      // The chart takes its new width a moment after the window's.
      const overflowing = () =>
        page.evaluate(() =>
          [...document.querySelectorAll('.home-page .screen-card, .home-page .home-cards')]
            .filter((el) => el.scrollWidth > el.clientWidth + 1)
            .map((el) => el.getAttribute('aria-label') ?? el.className),
        );
      await expect.poll(overflowing).toEqual([]);
      await saveScreenshot(page, 'home-narrow');
    } finally {
      await page.setViewportSize({ width: 1400, height: 900 });
    }
  });
});
