// Figures for inventory on big books: 10,000 products and 1,000,000 stock
// moves in 100,000 purchase and sale transactions over five years, one
// product holding 100,000 of them, in a company file served by
// `wendrosil --serve`. Each read runs as the page runs it, through the
// bridge, beside the same rows read bare on the file through the SQLite C API
// (wendrosil_bench_sql); then a count of the busy product and a back-dated
// adjustment of it are saved, each beside a bare write of exactly the rows
// that save wrote. Figures only.
//   npx vitest run --config bench/vitest.config.ts bench/inventory-reads.run.ts
import { test } from 'vitest';
import {
  loadCounts, loadItemActivity, loadMoreItemActivity, loadProducts, loadRecentStockActivity, loadStockOnHand, matchesSearch, productSearchText,
} from '../src/inventory';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { changes, differences, snapshot, type Watched } from './rowChanges';
import { bareReader, bareRuns, besidePageSql, caller, median, printFigure, series, timed } from './timing';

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

// The rows a stock save of the busy product can change: new transactions and
// their lines, moves and count rows; the busy product's moves (re-valued
// from the save's day on) and the lines of their transactions (cost lines
// rewritten); the last ids handed out.
async function watchedRows(select: (sql: string, values: unknown[]) => Promise<Record<string, unknown>[]>, busy: number): Promise<Watched[]> {
  const [last] = await select(
    `SELECT (SELECT MAX(id) FROM transactions) AS txn, (SELECT MAX(id) FROM splits) AS split, (SELECT MAX(id) FROM stock_moves) AS move,
            (SELECT COALESCE(MAX(id), 0) FROM inventory_counts) AS count, (SELECT COALESCE(MAX(id), 0) FROM inventory_count_lines) AS line`,
    [],
  );
  return [
    { table: 'sync_ids', where: '1', key: 'table_name' },
    { table: 'transactions', where: 'id > $1', params: [last.txn] },
    { table: 'stock_moves', where: 'product_id = $1 OR id > $2', params: [busy, last.move] },
    { table: 'splits', where: 'id > $1 OR transaction_id IN (SELECT transaction_id FROM stock_moves WHERE product_id = $2)', params: [last.split, busy] },
    { table: 'inventory_counts', where: 'id > $1', params: [last.count] },
    { table: 'inventory_count_lines', where: 'id > $1', params: [last.line] },
  ];
}

test('inventory reads on 10,000 products and 1,000,000 stock moves', async () => {
  const app = await startApp();
  try {
    const call = caller(app);
    const { url: db, path } = (await call('current_company')) as { url: string; path: string };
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
    const select = async (query: string, values: unknown[]) => (await call('plugin:sql|select', { db, query, values })) as Record<string, unknown>[];
    const bare = bareReader(app, path, RUNS);
    const onHandSql = `SELECT m.product_id, SUM(m.quantity), SUM(m.value) FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id
      WHERE t.date <= $1 GROUP BY m.product_id`;
    const today = new Date().toISOString().slice(0, 10);
    const page = besidePageSql(app, path, RUNS);
    const aggregate = (ms: number) => ({ label: 'bare aggregate', ms });
    const onHandFloor = bare('bare: on hand per product', onHandSql, [today]);
    await page('Stock tab', () => loadStockOnHand(today), aggregate(onHandFloor));
    const pastFloor = bare('bare: on hand per product, end of 2023', onHandSql, ['2023-12-31']);
    await page('Stock on hand as of 2023-12-31', () => loadStockOnHand('2023-12-31'), aggregate(pastFloor));
    await page('Overview', () => Promise.all([loadStockOnHand(today), loadCounts(), loadRecentStockActivity(8)]));

    let texts: string[] = [];
    await page('Products page: list and search texts', async () => {
      texts = (await loadProducts()).map(productSearchText);
    }, { label: 'bare: every product', ms: bare('bare: every product', 'SELECT * FROM products') });
    // Matching in the page, against a bare LIKE over the same names.
    const searchFloor = bare("bare: LIKE over every product's name", "SELECT id FROM products WHERE name LIKE '%item%' AND name LIKE '%0042%'");
    await timed('Products page: one search keystroke', () => texts.filter((t) => matchesSearch(t, ['item', '0042'])).length, RUNS, { label: 'bare LIKE', ms: searchFloor });

    for (const [label, [from, to]] of [['a month', MONTH], ['a year', YEAR]] as const) {
      // A plain read of the product's moves in the period: what item
      // activity would read to show the period whole, whatever it shows first.
      // SQLite reads it through the product's moves, each joined to its date;
      // the same read through the dates index beside it, as the lower floor
      // of the two where it is.
      const floor = bare(`bare: the busy product's moves, ${label}`,
        `SELECT m.quantity, m.value FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id
         WHERE m.product_id = $1 AND t.date >= $2 AND t.date <= $3`, [base, from, to]);
      const byDate = bare(`bare: the busy product's moves, ${label}, through the dates`,
        `SELECT m.quantity, m.value FROM transactions t CROSS JOIN stock_moves m ON m.product_id = $1 AND m.transaction_id = t.id
         WHERE t.date >= $2 AND t.date <= $3`, [base, from, to]);
      const beside = [{ label: 'a plain read of the period\'s moves', ms: floor }, { label: 'that read through the dates', ms: byDate }];
      // The screen the page opens on: the period's totals and its first 300
      // rows with their running figures.
      await page(`Item activity of 100,000 moves, ${label}: totals and first 300 rows`, () => loadItemActivity(base, from, to, 300), ...beside);
      // Every row, as the page reaches them: 300, then 3,000 more at a time.
      await page(`Item activity of 100,000 moves, ${label}: every row`, async () => {
        let part = await loadItemActivity(base, from, to, 300);
        while (part.next !== null) part = await loadMoreItemActivity(part, 3000);
      }, ...beside);
    }

    // Each save beside a bare write of the same rows: the rows it changed are
    // read before and after (untimed), put back bare, and written again bare
    // in one transaction; the bare result is checked equal to the save's.
    const saveBeside = async (label: string, save: (run: number) => Promise<unknown>) => {
      const saves: number[] = [];
      const bares: number[] = [];
      for (let run = 0; run < RUNS; run++) {
        const watched = await watchedRows(select, base);
        const before = await snapshot(select, watched);
        const start = performance.now();
        await save(run);
        saves.push(performance.now() - start);
        const after = await snapshot(select, watched);
        const change = changes(watched, before, after);
        bares.push(bareRuns(app, path, [{ name: label, ...change }], 1)[0]);
        if (run === 0) {
          const differ = differences(watched, after, await snapshot(select, watched));
          if (differ.length > 0) throw new Error(`the bare write of ${label} wrote other rows: ${differ.join('; ')}`);
          console.log(`  (${label}: ${change.write.length} rows written)`);
        }
      }
      const bareMs = median(bares);
      printFigure(`bare: the same rows written, ${label}`, bareMs);
      printFigure(label, median(saves), { label: 'bare', ms: bareMs });
    };
    await saveBeside('count of the busy product', (run) =>
      call('save_inventory_count', {
        count: { date: `2025-12-${String(run + 1).padStart(2, '0')}`, memo: null, accountId: shrinkage, lines: [{ productId: base, counted: 5 }] },
      }),
    );
    await saveBeside('back-dated adjustment of the busy product', () =>
      call('save_stock_change', {
        id: null, change: { kind: 'adjustment', date: '2021-02-01', memo: null, lines: [{ productId: base, quantity: -1, accountId: shrinkage, reason: 'Damaged' }] },
      }),
    );
  } finally {
    await app.stop();
  }
}, 3_600_000);
