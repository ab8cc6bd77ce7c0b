import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { commandCalls } from './commands';
import {
  inventoryBooksBalance, itemActivity, loadItemActivity, loadMoreItemActivity, loadOnHand, roundQuantity, type ItemMove,
} from '../../src/inventory';
import { startApp, type RunningApp } from './harness';
import { pointPageAt } from './page';

// Stock changes and counts through the bridge, on the default company of a
// fresh home: the order of the checks, opening stock, a build, an adjustment
// and a count with the moves, values and cost lines they give, replacing,
// deleting, the closing date, and every refusal with its text and nothing
// written behind it.
describe('stock change and count commands', () => {
  let app: RunningApp;
  const ids: Record<string, number> = {};

  const { ok, refused, select } = commandCalls(() => app);
  const write = (sql: string, params: unknown[] = []) => ok('save_together', { writes: [{ sql, params }] });

  const saveChange = async (change: Record<string, unknown>, id: number | null = null) => {
    const saved = await ok('save_stock_change', { id, change });
    expect(Number.isInteger(saved)).toBe(true);
    return saved as number;
  };
  const adjust = (productId: number, quantity: number, reason: string | null = null) =>
    ({ productId, quantity, accountId: ids.shrinkage, reason });
  const opening = (productId: number, quantity: number, unitCost: number) =>
    ({ productId, quantity, accountId: ids.equity, unitCost });
  const counted = (productId: number, quantity: number) => ({ productId, counted: quantity });
  const count = (date: string, lines: unknown[], memo: string | null = null) =>
    ({ date, memo, accountId: ids.shrinkage, lines });

  const movesOf = (transactionId: number) => select(
    'SELECT product_id, kind, quantity, value, offset_account_id, reason FROM stock_moves WHERE transaction_id = $1 ORDER BY position',
    [transactionId],
  );
  const costLines = (transactionId: number) => select(
    'SELECT account_id, amount, product_id FROM splits WHERE transaction_id = $1 AND stock_cost = 1 ORDER BY account_id, product_id',
    [transactionId],
  );
  const onHand = async (productId: number) =>
    (await select('SELECT TOTAL(quantity) AS units FROM stock_moves WHERE product_id = $1', [productId]))[0].units;
  // Everything these commands write, to compare before and after a refusal.
  const written = async () => ({
    transactions: await select('SELECT id, kind, date, memo FROM transactions ORDER BY id'),
    moves: await select('SELECT id, transaction_id, product_id, kind, quantity, value, reason FROM stock_moves ORDER BY id'),
    splits: await select('SELECT id, transaction_id, account_id, amount FROM splits ORDER BY id'),
    counts: await select('SELECT id, date, memo, transaction_id FROM inventory_counts ORDER BY id'),
    countLines: await select('SELECT id, count_id, product_id, expected, counted FROM inventory_count_lines ORDER BY id'),
  });
  const closedText = (through: string) =>
    `The books are closed through ${through}. To change anything dated on or before then, move the closing date in Company settings first.`;

  beforeAll(async () => {
    app = await startApp();
    const rows: [string, string][] = [
      ['inventory', 'accounts'], ['shrinkage', 'accounts'], ['equity', 'accounts'],
      ['kit', 'products'], ['bolt', 'products'], ['glue', 'products'], ['install', 'products'], ['lamp', 'products'],
      ['kitBolts', 'product_components'], ['kitGlue', 'product_components'],
    ];
    for (const [name, table] of rows) ids[name] = (await ok('new_row_id', { table })) as number;
    const writes = [
      { sql: "INSERT INTO accounts (id, code, name, type, detail) VALUES ($1, '1300', 'Inventory', 'asset', 'inventory')", params: [ids.inventory] },
      { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '6950', 'Inventory Shrinkage', 'expense')", params: [ids.shrinkage] },
      { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '3800', 'Opening Balance Equity', 'equity')", params: [ids.equity] },
      ...(['kit', 'bolt', 'glue', 'install', 'lamp'] as const).map((key) => ({
        sql: 'INSERT INTO products (id, name, kind) VALUES ($1, $2, $3)',
        params: [ids[key], key[0].toUpperCase() + key.slice(1),
          { kit: 'product', bolt: 'material', glue: 'material', install: 'service', lamp: 'product' }[key]],
      })),
      // A kit takes two bolts and half a tube of glue.
      { sql: 'INSERT INTO product_components (id, product_id, material_id, quantity) VALUES ($1, $2, $3, 2)', params: [ids.kitBolts, ids.kit, ids.bolt] },
      { sql: 'INSERT INTO product_components (id, product_id, material_id, quantity) VALUES ($1, $2, $3, 0.5)', params: [ids.kitGlue, ids.kit, ids.glue] },
    ];
    await ok('save_together', { writes });
  }, 60_000);
  afterAll(async () => {
    await app?.stop();
  });

  test('with inventory off, a malformed change is refused for what it is before the switch', async () => {
    expect(await refused('save_stock_change', { id: null, change: { kind: 'count', date: '2025-01-01', lines: [adjust(ids.bolt, 1)] } }))
      .toBe("Unknown kind of stock change 'count'.");
    expect(await refused('save_stock_change', { id: null, change: { kind: 'adjustment', date: '01/01/2025', lines: [adjust(ids.bolt, 1)] } }))
      .toBe('Enter a date.');
    expect(await refused('save_stock_change', { id: null, change: { kind: 'opening', date: '2025-01-01', lines: [opening(ids.bolt, 1, 100)] } }))
      .toBe('Turn on Track inventory in Settings → Books first.');
    expect(await refused('save_inventory_count', { count: count('2025-01-01', [counted(ids.bolt, 1)]) }))
      .toBe('Turn on Track inventory in Settings → Books first.');
    expect(await select('SELECT COUNT(*) AS n FROM transactions')).toEqual([{ n: 0 }]);
    await write("INSERT INTO settings (key, value) VALUES ('inventory', '1')");
  });

  test('opening stock comes in at its unit costs against opening equity', async () => {
    ids.opening = await saveChange({
      kind: 'opening', date: '2025-01-01', memo: '   ',
      lines: [opening(ids.bolt, 10, 150), opening(ids.glue, 4, 200), opening(ids.lamp, 3, 1234.5)],
    });
    expect(await select('SELECT kind, date, memo FROM transactions WHERE id = $1', [ids.opening]))
      .toEqual([{ kind: 'stock_adjustment', date: '2025-01-01', memo: null }]);
    // 3 lamps at 12.345 come to 37.035, rounded away from zero.
    expect(await movesOf(ids.opening)).toEqual([
      { product_id: ids.bolt, kind: 'opening', quantity: 10, value: 1500, offset_account_id: ids.equity, reason: null },
      { product_id: ids.glue, kind: 'opening', quantity: 4, value: 800, offset_account_id: ids.equity, reason: null },
      { product_id: ids.lamp, kind: 'opening', quantity: 3, value: 3704, offset_account_id: ids.equity, reason: null },
    ]);
    expect(await costLines(ids.opening)).toEqual([
      { account_id: ids.inventory, amount: 1500, product_id: ids.bolt },
      { account_id: ids.inventory, amount: 800, product_id: ids.glue },
      { account_id: ids.inventory, amount: 3704, product_id: ids.lamp },
      { account_id: ids.equity, amount: -6004, product_id: null },
    ]);
  });

  test("a build is valued at its materials' average cost", async () => {
    ids.build = await saveChange({ kind: 'build', date: '2025-02-01', lines: [{ productId: ids.kit, quantity: 3 }] });
    expect(await select('SELECT kind FROM transactions WHERE id = $1', [ids.build])).toEqual([{ kind: 'build' }]);
    // Six bolts at 1.50 and a tube and a half of glue at 2.00.
    expect((await movesOf(ids.build)).map(({ product_id, kind, quantity, value }) => ({ product_id, kind, quantity, value }))).toEqual([
      { product_id: ids.kit, kind: 'build_in', quantity: 3, value: 1200 },
      { product_id: ids.bolt, kind: 'build_out', quantity: -6, value: -900 },
      { product_id: ids.glue, kind: 'build_out', quantity: -1.5, value: -300 },
    ]);
    expect(await costLines(ids.build)).toEqual([
      { account_id: ids.inventory, amount: 1200, product_id: ids.kit },
      { account_id: ids.inventory, amount: -900, product_id: ids.bolt },
      { account_id: ids.inventory, amount: -300, product_id: ids.glue },
    ]);
  });

  test('an adjustment: a damaged kit goes out at average cost', async () => {
    ids.damaged = await saveChange({ kind: 'adjustment', date: '2025-02-05', lines: [adjust(ids.kit, -1, '  Damaged ')] });
    expect(await movesOf(ids.damaged)).toEqual([
      { product_id: ids.kit, kind: 'adjust', quantity: -1, value: -400, offset_account_id: ids.shrinkage, reason: 'Damaged' },
    ]);
    expect(await costLines(ids.damaged)).toEqual([
      { account_id: ids.inventory, amount: -400, product_id: ids.kit },
      { account_id: ids.shrinkage, amount: 400, product_id: null },
    ]);
  });

  test('a count posts its differences at average cost against Inventory Shrinkage with the reason "Count"', async () => {
    ids.count = (await ok('save_inventory_count', {
      count: count('2025-02-10', [counted(ids.bolt, 3), counted(ids.glue, 2.5), counted(ids.kit, 2)], ' Shelf count '),
    })) as number;
    expect(Number.isInteger(ids.count)).toBe(true);
    const [row] = await select('SELECT date, memo, transaction_id FROM inventory_counts WHERE id = $1', [ids.count]);
    expect(row).toMatchObject({ date: '2025-02-10', memo: 'Shelf count' });
    ids.countAdjustment = row.transaction_id as number;
    expect(await select('SELECT product_id, expected, counted FROM inventory_count_lines WHERE count_id = $1 ORDER BY id', [ids.count]))
      .toEqual([
        { product_id: ids.bolt, expected: 4, counted: 3 },
        { product_id: ids.glue, expected: 2.5, counted: 2.5 },
        { product_id: ids.kit, expected: 2, counted: 2 },
      ]);
    expect(await select('SELECT kind, date, memo FROM transactions WHERE id = $1', [ids.countAdjustment]))
      .toEqual([{ kind: 'stock_adjustment', date: '2025-02-10', memo: 'Inventory count: Shelf count' }]);
    expect(await movesOf(ids.countAdjustment)).toEqual([
      { product_id: ids.bolt, kind: 'adjust', quantity: -1, value: -150, offset_account_id: ids.shrinkage, reason: 'Count' },
    ]);
    expect(await costLines(ids.countAdjustment)).toEqual([
      { account_id: ids.inventory, amount: -150, product_id: ids.bolt },
      { account_id: ids.shrinkage, amount: 150, product_id: null },
    ]);

    // Everything as the books have it: a count with no adjustment.
    ids.matched = (await ok('save_inventory_count', { count: count('2025-02-04', [counted(ids.lamp, 3)]) })) as number;
    expect(await select('SELECT memo, transaction_id FROM inventory_counts WHERE id = $1', [ids.matched]))
      .toEqual([{ memo: null, transaction_id: null }]);
  });

  test('replacing the opening stock re-costs the build, the damage and the count after it', async () => {
    expect(await saveChange({
      kind: 'opening', date: '2025-01-01',
      lines: [opening(ids.bolt, 10, 150), opening(ids.glue, 4, 400), opening(ids.lamp, 3, 1234.5)],
    }, ids.opening)).toBe(ids.opening);
    expect((await movesOf(ids.build)).map((move) => move.value)).toEqual([1500, -900, -600]);
    expect((await movesOf(ids.damaged)).map((move) => move.value)).toEqual([-500]);
    expect(await costLines(ids.damaged)).toEqual([
      { account_id: ids.inventory, amount: -500, product_id: ids.kit },
      { account_id: ids.shrinkage, amount: 500, product_id: null },
    ]);
    expect((await movesOf(ids.countAdjustment)).map((move) => move.value)).toEqual([-150]);
    expect(await select('SELECT COUNT(*) AS n FROM transactions')).toEqual([{ n: 4 }]);
  });

  test('every refusal with its exact text, and nothing written behind it', async () => {
    const change = (kind: string, lines: unknown[], date = '2025-03-01') => ({ id: null, change: { kind, date, lines } });
    const notMade = " isn't made from anything yet: list its materials in Products & services first.";
    const invalidChange = 'invalid args `change` for command `save_stock_change`: ';
    const invalidCount = 'invalid args `count` for command `save_inventory_count`: ';
    const noAccount = { productId: ids.bolt, quantity: 1 };
    const cases: [string, string, unknown, string][] = [
      ['save_stock_change', 'an unknown kind', change('Build', []), "Unknown kind of stock change 'Build'."],
      ['save_stock_change', 'a blank date', change('adjustment', [adjust(ids.bolt, 1)], '   '), 'Enter a date.'],
      ['save_stock_change', 'a date with spaces', change('adjustment', [adjust(ids.bolt, 1)], ' 2025-03-01'), 'Enter a date.'],
      ['save_stock_change', 'a day that does not exist', change('adjustment', [adjust(ids.bolt, 1)], '2025-02-29'), 'Enter a date.'],
      ['save_stock_change', 'a build of nothing', change('build', []), 'Choose what was built.'],
      ['save_stock_change', 'an adjustment of nothing', change('adjustment', []), 'Add at least one item.'],
      ['save_stock_change', 'opening stock of nothing', change('opening', []), 'Add at least one item.'],
      ['save_stock_change', 'a quantity of nearly nothing', change('adjustment', [adjust(ids.bolt, 0.0000000005)]), 'Every item needs a quantity.'],
      ['save_stock_change', 'a negative build', change('build', [{ productId: ids.kit, quantity: -1 }]), 'Enter how many were built.'],
      ['save_stock_change', 'an adjustment without its account', change('adjustment', [noAccount]), "Choose an account for every item's reason."],
      ['save_stock_change', 'a negative starting quantity', change('opening', [opening(ids.bolt, -1, 100)]), "A starting quantity can't be below zero."],
      ['save_stock_change', 'opening stock without its account', change('opening', [{ ...noAccount, unitCost: 100 }]),
        'Starting quantities need an Opening Balance Equity account.'],
      ['save_stock_change', 'opening stock without a cost', change('opening', [{ ...opening(ids.bolt, 1, 0), unitCost: null }]),
        'Enter a cost for every starting quantity.'],
      ['save_stock_change', 'a negative cost', change('opening', [opening(ids.bolt, 1, -1)]), 'Enter a cost for every starting quantity.'],
      ['save_stock_change', 'a build of two products', change('build', [{ productId: ids.kit, quantity: 1 }, { productId: ids.kit, quantity: 2 }]),
        'A build makes one product.'],
      ['save_stock_change', 'an item that is gone', change('adjustment', [adjust(ids.bolt, 1), adjust(987654, 1)]), 'One of the items no longer exists.'],
      ['save_stock_change', 'a service', change('adjustment', [adjust(ids.bolt, 1), adjust(ids.install, 1)]), 'Install is a service, so it has no stock.'],
      ['save_stock_change', 'a build of a material', change('build', [{ productId: ids.glue, quantity: 1 }]), `Glue${notMade}`],
      ['save_stock_change', 'a build of a product without materials', change('build', [{ productId: ids.lamp, quantity: 1 }]), `Lamp${notMade}`],
      ['save_stock_change', 'replacing what is gone', { id: 987654, change: change('adjustment', [adjust(ids.bolt, 1)]).change },
        'Transaction #987654 no longer exists.'],
      ['save_stock_change', 'a build replaced by an adjustment', { id: ids.build, change: change('adjustment', [adjust(ids.bolt, 1)]).change },
        "That transaction isn't one of these."],
      ['save_stock_change', 'a quantity as text', change('adjustment', [{ ...adjust(ids.bolt, 1), quantity: '2' }]),
        `${invalidChange}invalid type: string "2", expected f64`],
      ['save_stock_change', 'a line without its item', change('adjustment', [{ quantity: 1, accountId: ids.shrinkage }]),
        `${invalidChange}missing field \`productId\``],
      ['save_stock_change', 'no lines at all', { id: null, change: { kind: 'build', date: '2025-03-01' } }, `${invalidChange}missing field \`lines\``],
      ['save_inventory_count', 'a count of nothing', { count: count('2025-03-01', []) }, 'Count at least one item.'],
      ['save_inventory_count', 'a negative count', { count: count('2025-03-01', [counted(ids.bolt, 1), counted(ids.glue, -1)]) },
        "A count can't be below zero."],
      ['save_inventory_count', 'one item counted twice', { count: count('2025-03-01', [counted(ids.bolt, 1), counted(ids.glue, 1), counted(ids.bolt, 2)]) },
        'Count each item once.'],
      ['save_inventory_count', 'a count on a day that does not exist', { count: count('2025-02-30', [counted(ids.bolt, 1)]) }, 'Enter a date.'],
      ['save_inventory_count', 'a count of a service', { count: count('2025-03-01', [counted(ids.bolt, 4), counted(ids.install, 1)]) },
        'Install is a service, so it has no stock.'],
      ['save_inventory_count', 'a count without its account', { count: { date: '2025-03-01', lines: [counted(ids.bolt, 1)] } },
        `${invalidCount}missing field \`accountId\``],
      ['delete_inventory_count', 'a count that is gone', { id: 987654 }, 'That count no longer exists.'],
    ];
    const before = await written();
    for (const [command, what, args, text] of cases) {
      expect(await refused(command, args), what).toBe(text);
      expect(await written(), what).toEqual(before);
    }
  });

  test('the closing date guards stock changes and counts', async () => {
    await write("INSERT INTO settings (key, value) VALUES ('closing_date', '2025-02-05')");
    const before = await written();
    expect(await refused('save_stock_change', { id: null, change: { kind: 'adjustment', date: '2025-02-05', lines: [adjust(ids.bolt, 1)] } }))
      .toBe(closedText('02/05/2025'));
    // A change in the closed period can't be moved out of it.
    expect(await refused('save_stock_change', { id: ids.build, change: { kind: 'build', date: '2025-03-01', lines: [{ productId: ids.kit, quantity: 3 }] } }))
      .toBe(closedText('02/05/2025'));
    expect(await refused('save_inventory_count', { count: count('2025-02-05', [counted(ids.bolt, 4)]) }))
      .toBe(closedText('02/05/2025'));
    expect(await refused('delete_inventory_count', { id: ids.matched })).toBe(closedText('02/05/2025'));
    expect(await written()).toEqual(before);
    await write("DELETE FROM settings WHERE key = 'closing_date'");
  });

  test('deleting a count takes its adjustment and restores what was on hand', async () => {
    expect(await onHand(ids.bolt)).toBe(3);
    expect(await ok('delete_inventory_count', { id: ids.count })).toBeNull();
    expect(await onHand(ids.bolt)).toBe(4);
    expect(await select('SELECT COUNT(*) AS n FROM transactions WHERE id = $1', [ids.countAdjustment])).toEqual([{ n: 0 }]);
    expect(await select('SELECT COUNT(*) AS n FROM inventory_count_lines WHERE count_id = $1', [ids.count])).toEqual([{ n: 0 }]);
    expect(await refused('delete_inventory_count', { id: ids.count })).toBe('That count no longer exists.');
    expect(await ok('delete_inventory_count', { id: ids.matched })).toBeNull();
    expect(await select('SELECT COUNT(*) AS n FROM inventory_counts')).toEqual([{ n: 0 }]);
    expect(await ok('check_books', {})).toEqual([]);
  });

  test('on hand and the inventory balance as of each day equal plain sums of what is dated by then', async () => {
    pointPageAt(app);
    const moved = await select('SELECT DISTINCT t.id, t.date FROM transactions t JOIN stock_moves m ON m.transaction_id = t.id ORDER BY t.date');
    const days = [null, '2000-01-01', ...moved.map((t) => t.date as string), '2999-12-31'];
    const leftOut = [null, ...moved.map((t) => t.id as number)];
    for (const day of days) {
      for (const skip of leftOut) {
        const rows = await select(
          `SELECT m.product_id, SUM(m.quantity) AS quantity, SUM(m.value) AS value FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id
            WHERE ($1 IS NULL OR t.date <= $1) AND t.id IS NOT $2 GROUP BY m.product_id ORDER BY m.product_id`,
          [day, skip],
        );
        const ours = [...(await loadOnHand(day, skip)).entries()].sort(([a], [b]) => a - b);
        expect(ours).toEqual(rows.map((r) => [r.product_id, { quantity: r.quantity, value: r.value }]));
      }
      const [books] = await select(
        `SELECT TOTAL(s.amount) AS total FROM splits s JOIN accounts a ON a.id = s.account_id JOIN transactions t ON t.id = s.transaction_id
          WHERE a.detail = 'inventory' AND ($1 IS NULL OR t.date <= $1)`,
        [day],
      );
      expect(await inventoryBooksBalance(day)).toBe(books.total);
    }
  });

  test("an item's period, read a page at a time, equals its moves read plainly and walked whole", async () => {
    pointPageAt(app);
    // A moved transaction with a payee and a reference, so every field is read.
    await write("INSERT INTO payees (name, is_customer) VALUES ('Period Customer', 1)");
    await write(`UPDATE transactions SET reference = 'R-77', payee_id = (SELECT id FROM payees WHERE name = 'Period Customer')
                  WHERE id = (SELECT MIN(transaction_id) FROM stock_moves)`);
    // Back-dated moves before everything else and in a month of their own,
    // and two lines of one item in one adjustment.
    await saveChange({ kind: 'adjustment', date: '2024-11-15', lines: [adjust(ids.bolt, 5, 'Found'), adjust(ids.glue, 2, 'Found')] });
    await saveChange({ kind: 'adjustment', date: '2025-02-20', lines: [adjust(ids.bolt, -1, 'Damaged'), adjust(ids.bolt, -0.5, 'Waste')] });
    const products = (await select('SELECT DISTINCT product_id FROM stock_moves ORDER BY 1')).map((r) => r.product_id as number);
    const moved = await select('SELECT DISTINCT t.date FROM transactions t JOIN stock_moves m ON m.transaction_id = t.id ORDER BY t.date');
    const days = ['2000-01-01', ...moved.map((t) => t.date as string), '2999-12-31'];
    for (const product of products) {
      // Every move of the item, every field named as the page names it.
      const all = (await select(
        `SELECT m.transaction_id AS transactionId, t.date, m.kind, t.kind AS txnKind, m.quantity, m.value, m.reason,
                p.name AS payee, t.reference
           FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id LEFT JOIN payees p ON p.id = t.payee_id
          WHERE m.product_id = $1 ORDER BY t.date, t.id, m.position, m.id`,
        [product],
      )) as unknown as ItemMove[];
      for (const from of days) {
        // A day's own period, a month from it, and everything after it: the
        // periods' ends in the middle of a month and in none.
        for (const to of [from, `${from.slice(0, 7)}-31`, '2999-12-31']) {
          // What walking every move of the item from its first gives.
          const whole = itemActivity(all, from, to);
          const plain = { before: { quantity: roundQuantity(whole.before.quantity), value: whole.before.value }, rows: whole.rows, after: whole.after };
          // A page of two rows, so every period of more has pages after its first.
          let part = await loadItemActivity(product, from, to, 2);
          while (part.next !== null) part = await loadMoreItemActivity(part, 2);
          const where = `product ${product} from ${from} to ${to}`;
          expect(part.before, where).toEqual(plain.before);
          expect(part.rows, where).toEqual(plain.rows);
          expect(part.after, where).toEqual(plain.after);
          expect(part.moves, where).toBe(plain.rows.length);
        }
      }
    }
  });
});
