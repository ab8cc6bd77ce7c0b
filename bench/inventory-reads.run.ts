// Figures for inventory on big books: 10,000 products and 1,000,000 stock
// moves in 100,000 purchase and sale transactions over five years, one
// product holding 100,000 of them, in a company file served by
// `wendrosil --serve`. Each read runs as the page runs it, through the
// bridge, beside a bare SQLite aggregate over the same rows; then a count of
// the busy product and a back-dated adjustment of it are saved. Figures only.
//   npx vitest run --config bench/vitest.config.ts bench/inventory-reads.run.ts
import { test } from 'vitest';
import {
  itemActivity, loadCounts, loadItemPeriod, loadProducts, loadRecentStockActivity, loadStockOnHand, matchesSearch, productSearchText,
} from '../src/inventory';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { caller, series, timed } from './timing';

const PRODUCTS = 10_000;
const TRANSACTIONS = 100_000;
const MOVES_EACH = 10;
const RUNS = 5;
const YEAR = ['2024-01-01', '2024-12-31'];
const MONTH = ['2024-06-01', '2024-06-30'];

const day = (i: string) => `date('2021-01-01', '+' || (${i} * 1826 / ${TRANSACTIONS}) || ' days')`;

// Products, then transactions with one inventory line each, then ten moves
// per transaction: every tenth move is the busy product's.
function booksWrites(base: number, inventory: number, payable: number) {
  const busy = base;
  return [
    `INSERT INTO products (id, name, kind, price, cost, category) ${series(PRODUCTS)}
      SELECT ${base} + i, 'Item ' || printf('%05d', i), CASE WHEN i % 5 = 0 THEN 'material' ELSE 'product' END,
        1000 + i % 500, 500 + i % 300, 'Group ' || (i % 40) FROM n`,
    `INSERT INTO transactions (id, date, kind) ${series(TRANSACTIONS)}
      SELECT ${base} + 20000 + i, ${day('i')}, CASE WHEN i % 3 = 0 THEN 'invoice' ELSE 'bill' END FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount, stock_cost) ${series(TRANSACTIONS * 2)}
      SELECT ${base} + 20000 + i / 2, CASE i % 2 WHEN 0 THEN ${inventory} ELSE ${payable} END,
        CASE i % 2 WHEN 0 THEN 1 ELSE -1 END * CASE WHEN (i / 2) % 3 = 0 THEN -5000 ELSE 10000 END, 1 FROM n`,
    `INSERT INTO stock_moves (transaction_id, position, product_id, kind, quantity, value) ${series(TRANSACTIONS * MOVES_EACH)}
      SELECT ${base} + 20000 + i / ${MOVES_EACH}, i % ${MOVES_EACH},
        CASE WHEN i % ${MOVES_EACH} = 0 THEN ${busy} ELSE ${base} + 1 + (i * 7919) % ${PRODUCTS - 1} END,
        CASE WHEN (i / ${MOVES_EACH}) % 3 = 0 THEN 'sale' ELSE 'purchase' END,
        CASE WHEN (i / ${MOVES_EACH}) % 3 = 0 THEN -1 ELSE 2 END,
        CASE WHEN (i / ${MOVES_EACH}) % 3 = 0 THEN -500 ELSE 1000 END FROM n`,
  ];
}

const time = (label: string, run: () => unknown, floor?: number) =>
  timed(label, run, RUNS, floor === undefined ? undefined : { label: 'bare aggregate', ms: floor });

test('inventory reads on 10,000 products and 1,000,000 stock moves', async () => {
  const app = await startApp();
  try {
    const call = caller(app);
    const db = ((await call('current_company')) as { url: string }).url;
    const base = (await call('new_row_id', { table: 'products' })) as number;
    const inventory = base + 900_000;
    const payable = base + 900_001;
    const shrinkage = base + 900_002;
    const setupStart = performance.now();
    await call('save_together', {
      writes: [
        { sql: "INSERT INTO accounts (id, name, type, detail) VALUES ($1, 'Bench Inventory', 'asset', 'inventory')", params: [inventory] },
        { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Payable', 'liability', 'payable')", params: [payable] },
        { sql: "INSERT INTO accounts (id, name, type, cost_of_sales) VALUES ($1, 'Inventory Shrinkage', 'expense', 1)", params: [shrinkage] },
        { sql: "INSERT INTO settings (key, value) VALUES ('inventory', '1') ON CONFLICT (key) DO UPDATE SET value = '1'" },
      ],
    });
    for (const sql of booksWrites(base, inventory, payable)) await call('save_together', { writes: [{ sql }] });
    const [counted] = (await call('plugin:sql|select', { db, query: 'SELECT COUNT(*) AS moves, (SELECT COUNT(*) FROM products) AS products FROM stock_moves', values: [] })) as {
      moves: number;
      products: number;
    }[];
    console.log(`\n${counted.products} products, ${counted.moves} stock moves (set up in ${((performance.now() - setupStart) / 1000).toFixed(1)} s); median of ${RUNS} runs:`);

    pointPageAt(app);
    const bare = (query: string, values: unknown[] = []) => () => call('plugin:sql|select', { db, query, values });
    const onHandSql = `SELECT m.product_id, SUM(m.quantity), SUM(m.value) FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id
      WHERE t.date <= $1 GROUP BY m.product_id`;
    const today = new Date().toISOString().slice(0, 10);
    const onHandFloor = await time('bare: on hand per product', bare(onHandSql, [today]));
    await time('Stock tab', () => loadStockOnHand(today), onHandFloor);
    const pastFloor = await time('bare: on hand per product, end of 2023', bare(onHandSql, ['2023-12-31']));
    await time('Stock on hand as of 2023-12-31', () => loadStockOnHand('2023-12-31'), pastFloor);
    await time('Overview', () => Promise.all([loadStockOnHand(today), loadCounts(), loadRecentStockActivity(8)]), onHandFloor);

    const productsFloor = await time('bare: every product', bare('SELECT * FROM products'));
    let texts: string[] = [];
    await time('Products page: list and search texts', async () => {
      texts = (await loadProducts()).map(productSearchText);
    }, productsFloor);
    await time('Products page: one search keystroke', () => texts.filter((t) => matchesSearch(t, ['item', '0042'])).length);

    for (const [label, [from, to]] of [['a month', MONTH], ['a year', YEAR]] as const) {
      await time(`bare: the busy product's moves, ${label}`, bare(
        `SELECT m.quantity, m.value FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id
         WHERE m.product_id = $1 AND t.date >= $2 AND t.date <= $3`, [base, from, to]));
      // The same rows with the columns the page shows, in its order: most of
      // a year's time is carrying those columns across, not finding the rows.
      const floor = await time(`bare: the same moves with the page's columns, ${label}`, bare(
        `SELECT m.transaction_id, t.date, m.kind, t.kind, m.quantity, m.value, m.reason, p.name, t.reference
           FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id LEFT JOIN payees p ON p.id = t.payee_id
          WHERE m.product_id = $1 AND t.date >= $2 AND t.date <= $3 ORDER BY t.date, t.id, m.position, m.id`, [base, from, to]));
      await time(`Item activity of 100,000 moves, ${label}`, async () => {
        const period = await loadItemPeriod(base, from, to);
        itemActivity(period.moves, from, to, period.before);
      }, floor);
    }

    const busyFloor = await time("bare: the busy product's on hand", bare('SELECT SUM(quantity), SUM(value) FROM stock_moves WHERE product_id = $1', [base]));
    let countDay = 0;
    await time('count of the busy product', async () => {
      countDay += 1;
      await call('save_inventory_count', {
        count: { date: `2025-12-${String(countDay).padStart(2, '0')}`, memo: null, accountId: shrinkage, lines: [{ productId: base, counted: 5 }] },
      });
    }, busyFloor);
    await time('back-dated adjustment of the busy product', () => call('save_stock_change', {
      id: null, change: { kind: 'adjustment', date: '2021-02-01', memo: null, lines: [{ productId: base, quantity: -1, accountId: shrinkage, reason: 'Damaged' }] },
    }), busyFloor);
  } finally {
    await app.stop();
  }
}, 3_600_000);
