import { readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { describe, expect, test } from 'vitest';
import { repoRoot, saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';

// Inventory in Chromium, as a new user meets it: a material and a product on
// Products & services, the offer to track stock with starting quantities,
// a build, an adjustment, a count opened and deleted, the stock reports, a
// dated cost on Product cost history, and products exported and imported.
describe('inventory screens', () => {
  const s = ledgerSession();
  const today = new Date();
  const iso = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  const firstOfLastMonth = iso(new Date(today.getFullYear(), today.getMonth() - 1, 1));

  const choose = async (scope: ReturnType<typeof s.page.locator> | typeof s.page, field: string, option: string) => {
    await scope.getByLabel(field, { exact: true }).fill(option);
    await s.page.getByRole('option', { name: new RegExp(`^${option}`) }).first().click();
  };
  const onHand = async (name: string) =>
    (await s.select('SELECT TOTAL(m.quantity) AS q, TOTAL(m.value) AS v FROM stock_moves m JOIN products p ON p.id = m.product_id WHERE p.name = $1', [name]))[0];
  const inventoryAction = async (label: string) => {
    await s.page.getByRole('button', { name: 'More inventory actions' }).click();
    await s.page.getByRole('menuitem', { name: label }).click();
  };

  test('a material added on Products & services offers tracking; starting quantities are saved', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await s.go('Products & services', 'Sales');
    await page.getByText('No products or services yet.', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'New product or service' }).click();
    const dialog = page.locator('dialog.product-dialog');
    await dialog.getByRole('radio', { name: 'Material' }).check();
    await dialog.getByLabel('Name', { exact: true }).fill('Cedar board');
    await dialog.getByLabel('Estimated cost', { exact: true }).fill('5.00');
    await dialog.getByRole('button', { name: 'Add', exact: true }).click();
    await page.getByText('Added Cedar board.').waitFor();

    const offer = page.getByRole('region', { name: 'Do you keep stock?' });
    await offer.getByRole('button', { name: 'Track inventory' }).click();
    const starting = page.locator('dialog.starting-quantities');
    await starting.getByLabel('On hand of Cedar board').fill('10');
    await expect.poll(() => starting.getByLabel('Unit cost of Cedar board').inputValue()).toBe('5.00');
    await starting.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Saved starting quantities: 50.00 of stock on hand.').waitFor();
    expect(await s.select("SELECT value FROM settings WHERE key = 'inventory'")).toEqual([{ value: '1' }]);
    expect(await onHand('Cedar board')).toEqual({ q: 10, v: 5000 });
  });

  test('a product made from the material is built, and a damaged one adjusted out', async () => {
    const { page } = s;
    await page.getByRole('button', { name: 'New product or service' }).click();
    const dialog = page.locator('dialog.product-dialog');
    await dialog.getByLabel('Name', { exact: true }).fill('Birdhouse');
    await dialog.getByLabel('Default price', { exact: true }).fill('40');
    await choose(dialog, 'Material used', 'Cedar board');
    await dialog.getByLabel('How much one unit uses').fill('2');
    await dialog.getByRole('button', { name: 'Add', exact: true }).click();
    await page.getByText('Added Birdhouse.').waitFor();

    await s.go('Inventory');
    await page.getByRole('heading', { name: 'Inventory' }).waitFor();
    await inventoryAction('Build');
    await page.getByRole('heading', { name: 'New build' }).waitFor();
    await choose(page, 'Product built', 'Birdhouse');
    await page.getByLabel('Quantity built').fill('3');
    await page.getByText("10.00 each at today's average cost").waitFor();
    await page.getByRole('button', { name: 'Save build' }).click();
    await page.getByText('Saved: built 3 Birdhouse.').waitFor();
    expect(await onHand('Birdhouse')).toEqual({ q: 3, v: 3000 });
    expect(await onHand('Cedar board')).toEqual({ q: 4, v: 2000 });

    await inventoryAction('Adjust stock');
    await page.getByRole('heading', { name: 'Adjust stock' }).waitFor();
    await choose(page, 'Item 1', 'Birdhouse');
    await page.getByLabel('Reason 1').selectOption('Damaged');
    await page.getByLabel('Qty 1').fill('1');
    await page.getByRole('button', { name: 'Save stock adjustment' }).click();
    await page.getByText('Saved the stock adjustment (1 item).').waitFor();
    expect(await s.select("SELECT m.quantity, m.value, m.reason FROM stock_moves m WHERE m.kind = 'adjust'")).toEqual([
      { quantity: -1, value: -1000, reason: 'Damaged' },
    ]);
  });

  test('a count adjusts one item; its view explains the entry; deleting it restores what was on hand', async () => {
    const { page } = s;
    await page.getByRole('button', { name: 'Count', exact: true }).click();
    await page.getByRole('heading', { name: 'New inventory count' }).waitFor();
    await page.getByLabel('Counted Cedar board').fill('3');
    await page.getByRole('button', { name: 'Save count' }).click();
    await page.getByText('Saved the count: 1 item adjusted to match.').waitFor();
    expect(await onHand('Cedar board')).toEqual({ q: 3, v: 1500 });

    await page.getByRole('tab', { name: 'Counts' }).click();
    await page.getByRole('row', { name: /1.*1.*\(5\.00\)/ }).click();
    await page.getByRole('region', { name: 'What this adjustment does' }).waitFor();
    await saveScreenshot(page, 'inventory-count');
    await page.getByRole('button', { name: 'Delete count' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete count' }).click();
    await page.getByText('Deleted the count and its adjustment.').waitFor();
    expect(await onHand('Cedar board')).toEqual({ q: 4, v: 2000 });
    expect(await s.select('SELECT COUNT(*) AS n FROM inventory_counts')).toEqual([{ n: 0 }]);
  });

  test('the Overview, Stock tab, Stock on hand and Item activity show the figures', async () => {
    const { page } = s;
    // A journal line on Inventory without an item: the books and the items differ.
    const [inventory] = await s.select("SELECT id FROM accounts WHERE detail = 'inventory'");
    const [equity] = await s.select("SELECT id FROM accounts WHERE type = 'equity' ORDER BY id LIMIT 1");
    await s.save({ kind: 'journal', date: iso(today), splits: [{ accountId: inventory.id, amount: 700 }, { accountId: equity.id, amount: -700 }] });

    await page.getByRole('tab', { name: 'Overview' }).click();
    await page.getByRole('button', { name: /Stock on hand\s*40\.00\s*Products 20\.00 · Materials 20\.00/ }).waitFor();
    await page.getByText('7.00 in Inventory has no item.').waitFor();
    await page.getByRole('button', { name: /Items below zero\s*0\s*All accounted for/ }).waitFor();

    await page.getByRole('tab', { name: 'Stock' }).click();
    await page.getByRole('row', { name: /Birdhouse.*Product.*2.*10\.00.*20\.00/ }).waitFor();
    await page.getByRole('row', { name: /Cedar board.*Material.*4.*5\.00.*20\.00/ }).waitFor();

    await inventoryAction('Stock history');
    await page.getByRole('heading', { name: 'Stock on hand' }).waitFor();
    await page.getByText('Entered without an item').waitFor();
    await page.getByText('Inventory accounts\' balance').waitFor();

    await page.getByRole('row', { name: /Birdhouse/ }).click();
    await page.getByRole('heading', { name: 'Item activity' }).waitFor();
    await page.getByRole('row', { name: /Built.*\+3.*30\.00.*3/ }).waitFor();
    await page.getByRole('row', { name: /Damaged.*-1.*\(10\.00\).*2/ }).waitFor();
  });

  test("a busy item's activity shows its first 300 rows, the rest on request, and every row in its CSV", async () => {
    const { page } = s;
    // 400 more moves of the birdhouse today, one found and one damaged in turn.
    await s.write(
      { sql: "INSERT INTO transactions (kind, date, memo) VALUES ('journal', $1, 'Busy item')", params: [iso(today)] },
      {
        sql: `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399)
              INSERT INTO stock_moves (transaction_id, position, product_id, kind, quantity, value, reason)
              SELECT (SELECT MAX(id) FROM transactions WHERE memo = 'Busy item'), i, p.id, 'adjust', 1 - 2 * (i % 2), 1000 - 2000 * (i % 2),
                     CASE i % 2 WHEN 0 THEN 'Found' ELSE 'Damaged' END
                FROM n CROSS JOIN products p WHERE p.name = 'Birdhouse'`,
      },
    );
    const [{ moves }] = await s.select(
      `SELECT COUNT(*) AS moves FROM stock_moves m JOIN products p ON p.id = m.product_id JOIN transactions t ON t.id = m.transaction_id
        WHERE p.name = 'Birdhouse' AND t.date >= $1`,
      [`${today.getFullYear()}-01-01`],
    );
    const { q } = await onHand('Birdhouse');
    await s.go('Inventory');
    await inventoryAction('Stock history');
    await page.getByRole('row', { name: /Birdhouse/ }).click();
    await page.getByRole('heading', { name: 'Item activity' }).waitFor();
    const table = page.locator('.item-activity table');
    const bodyRows = table.locator('tbody tr');
    // The row of what was on hand before the period, then the period's rows.
    await expect.poll(() => bodyRows.count()).toBe(301);
    // The export reads the rows not shown yet.
    await page.getByRole('button', { name: 'More report actions' }).click();
    await page.getByRole('menuitem', { name: 'Export CSV' }).click();
    const panel = page.getByRole('dialog', { name: 'Save' });
    const path = await panel.getByLabel('Path').inputValue();
    await panel.getByRole('button', { name: 'OK' }).click();
    await page.getByText(`Saved ${basename(path)}`).waitFor();
    // The company, the report, its period, the column names, what was on
    // hand before, then every move, the last with the closing quantity.
    const lines = readFileSync(path, 'utf8').split('\r\n').filter(Boolean);
    expect(lines).toHaveLength(5 + Number(moves));
    expect(lines[lines.length - 1].split(',')[5]).toBe(String(q));

    const more = page.getByRole('button', { name: `Show ${Number(moves) - 300} more` });
    await more.scrollIntoViewIfNeeded();
    await saveScreenshot(page, 'item-activity-show-more');
    await more.click();
    await expect.poll(() => bodyRows.count()).toBe(Number(moves) + 1);
    await expect.poll(() => more.count()).toBe(0);
    // The last row's running quantity is the period's closing one.
    expect(await bodyRows.last().locator('td').nth(5).textContent()).toBe(String(q));
    expect(await table.locator('tfoot td').nth(2).textContent()).toBe(String(q));
    await s.write({ sql: "DELETE FROM transactions WHERE memo = 'Busy item'" });
  });

  test('a cost changed from the first of last month shows on Product cost history', async () => {
    const { page } = s;
    await s.go('Products & services', 'Sales');
    await page.getByRole('row', { name: /Cedar board/ }).click();
    const dialog = page.locator('dialog.product-dialog');
    await dialog.getByLabel('Estimated cost', { exact: true }).fill('6.00');
    await dialog.getByLabel('New cost takes effect').fill(firstOfLastMonth);
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Saved Cedar board.').waitFor();
    // Stock history keeps an item: deleting it says so in a plain sentence.
    await page.getByRole('row', { name: /Cedar board/ }).click();
    await dialog.getByRole('button', { name: 'Delete…' }).click();
    await dialog.getByRole('button', { name: 'Confirm delete' }).click();
    await dialog.getByText("It has stock history, so it can't be deleted. Make it inactive to hide it instead.").waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(await s.select("SELECT c.effective_from, c.cost FROM product_costs c JOIN products p ON p.id = c.product_id WHERE p.name = 'Cedar board' ORDER BY 1"))
      .toEqual([{ effective_from: firstOfLastMonth, cost: 600 }, { effective_from: iso(today), cost: 500 }].sort((a, b) => a.effective_from.localeCompare(b.effective_from)));

    const search = page.locator('.top-bar input[aria-label="Search"]');
    await search.click();
    await search.fill('product cost history');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Product cost history' }).waitFor();
    await page.getByRole('row', { name: /Cedar board.*Through.*6\.00/ }).waitFor();
    await page.getByRole('row', { name: /From .* on.*5\.00.*-16\.7%/ }).waitFor();
  });

  test('products export to CSV and a CSV file imports back with its preview', async () => {
    const { page, app } = s;
    await s.go('Products & services', 'Sales');
    await page.getByRole('button', { name: 'Import or export products and services' }).click();
    await page.getByRole('menuitem', { name: 'Export to CSV' }).click();
    const panel = page.getByRole('dialog', { name: 'Save' });
    // The whole path, in the documents folder (this home has none: home itself).
    const suggested = await panel.getByLabel('Path').inputValue();
    expect(suggested).toBe(join(app.home, 'My Company - Products and services.csv'));
    await panel.getByRole('button', { name: 'OK' }).click();
    await page.getByText('Saved My Company - Products and services.csv.').waitFor();
    const lines = readFileSync(suggested, 'utf8').split('\r\n');
    expect(lines[0]).toBe('Name,Category,Description,Price,Cost,Income account,Taxable,Active');
    expect(lines).toContain('Birdhouse,,,40.00,,Sales,Yes,Yes');

    const file = join(app.home, 'items.csv');
    writeFileSync(file, 'Product/Service,Type,Sales price,Income account\nBirdhouse,Inventory,45,Sales\nFeeder,Inventory,12,Sales\nTotal,,,\n');
    await page.getByRole('button', { name: 'Import or export products and services' }).click();
    await page.getByRole('menuitem', { name: 'Import products and services…' }).click();
    const importer = page.locator('dialog.import-products');
    await importer.locator('input[type="file"]').setInputFiles(file);
    await importer.getByText('2 in the file: 1 new, 1 you already have (its missing details get filled in).').waitFor();
    await importer.getByText('1 row was skipped.').waitFor();
    await importer.getByRole('button', { name: 'Import 2' }).click();
    await page.getByText("Added 1 product or service; 1 you already had got the file's missing details.").waitFor();
    expect(await s.select("SELECT name, price FROM products WHERE kind = 'product' ORDER BY name")).toEqual([
      { name: 'Birdhouse', price: 4000 }, { name: 'Feeder', price: 1200 },
    ]);
  });
});

// A new user's first import of another application's product list, as an
// OpenDocument spreadsheet with services, non-inventory and inventory items.
describe('importing a product list', () => {
  const s = ledgerSession();

  const openImport = async () => {
    await s.page.getByRole('button', { name: 'Import or export products and services' }).click();
    await s.page.getByRole('menuitem', { name: 'Import products and services…' }).click();
    return s.page.locator('dialog.import-products');
  };

  test('a refused file closes without asking; a workbook brings each item in as its type says', async () => {
    const { page, app } = s;
    await dismissWelcome(page);
    await s.go('Products & services', 'Sales');
    await page.getByText('No products or services yet.', { exact: false }).waitFor();

    const notes = join(app.home, 'notes.pdf');
    writeFileSync(notes, '%PDF-1.4\n');
    let importer = await openImport();
    await importer.locator('input[type="file"]').setInputFiles(notes);
    await importer.getByText('Choose a CSV or Excel file.').waitFor();
    await importer.getByRole('button', { name: 'Cancel' }).click();
    await importer.waitFor({ state: 'detached' });

    importer = await openImport();
    await importer.locator('input[type="file"]').setInputFiles(join(repoRoot, 'native/src/spreadsheet/testdata/product-list.ods'));
    await importer.getByText('3 in the file: 3 new.').waitFor();
    await saveScreenshot(page, 'import-products-preview');
    await importer.getByRole('button', { name: 'Import 3' }).click();
    await page.getByText('Added 3 products and services.').waitFor();
    await page.getByRole('region', { name: 'Do you keep stock?' }).getByText('1 item in your file is inventory.').waitFor();
    await saveScreenshot(page, 'import-products-offer');
    expect(await s.select('SELECT name, kind, price, no_material_cost, tax_code FROM products ORDER BY name')).toEqual([
      { name: 'Bird seed', kind: 'product', price: 850, no_material_cost: 0, tax_code: null },
      { name: 'Cedar feeder', kind: 'product', price: 2500, no_material_cost: 0, tax_code: null },
      { name: 'Garden design', kind: 'service', price: 12000, no_material_cost: 1, tax_code: 1 },
    ]);
  });
});
