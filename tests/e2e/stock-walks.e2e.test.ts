import { describe, expect, test } from 'vitest';
import { dismissWelcome, ledgerSession } from './ledgerSession';

// More stock forms in Chromium, on books set up through the bridge: a build
// with too little material on hand, an adjustment of stock found on the
// shelf, and opening stock reached from its account's register.
describe('stock forms: short builds, found stock, opening stock from a register', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};

  const choose = async (field: string, option: string) => {
    await s.page.getByLabel(field, { exact: true }).fill(option);
    await s.page.getByRole('option', { name: new RegExp(`^${option}`) }).first().click();
  };
  const onHand = async (productId: number) =>
    (await s.select('SELECT TOTAL(quantity) AS q, TOTAL(value) AS v FROM stock_moves WHERE product_id = $1', [productId]))[0];
  const inventoryAction = async (label: string) => {
    await s.page.getByRole('button', { name: 'More inventory actions' }).click();
    await s.page.getByRole('menuitem', { name: label }).click();
  };

  test('a build short of materials warns, and saves when asked', async () => {
    const { page } = s;
    await dismissWelcome(page);
    for (const [name, table] of [['inventory', 'accounts'], ['equity', 'accounts'], ['board', 'products'], ['shelf', 'products'], ['uses', 'product_components']]) {
      ids[name] = (await s.ok('new_row_id', { table })) as number;
    }
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, detail) VALUES ($1, '1390', 'Stockroom', 'asset', 'inventory')", params: [ids.inventory] },
      { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '3810', 'Stock Opening Equity', 'equity')", params: [ids.equity] },
      { sql: "INSERT INTO products (id, name, kind, cost) VALUES ($1, 'Pine board', 'material', 400)", params: [ids.board] },
      { sql: "INSERT INTO products (id, name, kind, price) VALUES ($1, 'Wall shelf', 'product', 3000)", params: [ids.shelf] },
      { sql: 'INSERT INTO product_components (id, product_id, material_id, quantity) VALUES ($1, $2, $3, 2)', params: [ids.uses, ids.shelf, ids.board] },
      { sql: "INSERT INTO settings (key, value) VALUES ('inventory', '1') ON CONFLICT (key) DO UPDATE SET value = '1'" },
    );
    ids.opening = (await s.ok('save_stock_change', {
      id: null,
      change: { kind: 'opening', date: '2025-01-01', memo: null, lines: [{ productId: ids.board, quantity: 5, accountId: ids.equity, unitCost: 400 }] },
    })) as number;

    await page.reload();
    await s.go('Inventory');
    await page.getByRole('heading', { name: 'Inventory' }).waitFor();
    await inventoryAction('Build');
    await page.getByRole('heading', { name: 'New build' }).waitFor();
    await choose('Product built', 'Wall shelf');
    await page.getByLabel('Quantity built').fill('4');
    await page.getByText('Not enough on hand: Pine board (3 short). You can still save it.').waitFor();
    await page.getByRole('button', { name: 'Save build' }).click();
    await page.getByText('Saved: built 4 Wall shelf.').waitFor();
    expect(await onHand(ids.board)).toEqual({ q: -3, v: -1200 });
    expect((await onHand(ids.shelf)).q).toBe(4);
  });

  test('stock found on the shelf comes in with a positive quantity', async () => {
    const { page } = s;
    await inventoryAction('Adjust stock');
    await page.getByRole('heading', { name: 'Adjust stock' }).waitFor();
    await choose('Item 1', 'Wall shelf');
    await page.getByLabel('Reason 1').selectOption('Found');
    await page.getByLabel('Qty 1').fill('2');
    await page.getByRole('button', { name: 'Save stock adjustment' }).click();
    await page.getByText('Saved the stock adjustment (1 item).').waitFor();
    const [found] = await s.select("SELECT quantity, reason FROM stock_moves WHERE kind = 'adjust' AND product_id = $1", [ids.shelf]);
    expect(found).toEqual({ quantity: 2, reason: 'Found' });
    expect((await onHand(ids.shelf)).q).toBe(6);
  });

  test("opening stock opened from its account's register shows the starting quantities", async () => {
    const { page } = s;
    const [account] = await s.select(
      "SELECT a.code, a.name FROM splits s JOIN accounts a ON a.id = s.account_id WHERE s.transaction_id = $1 AND a.detail = 'inventory'",
      [ids.opening],
    );
    await s.go('Chart of Accounts', 'Books');
    await page.getByRole('row', { name: new RegExp(`^${account.code ?? ''}\\s*${account.name}`) }).first().click();
    await page.getByRole('heading', { name: String(account.name) }).waitFor();
    await page.getByRole('row', { name: /01\/01\/2025/ }).first().click();
    await page.getByRole('tab', { name: 'Stock', selected: true }).waitFor();
    const starting = page.locator('dialog.starting-quantities');
    await expect.poll(() => starting.getByLabel('On hand of Pine board').inputValue()).toBe('5');
  });
});
