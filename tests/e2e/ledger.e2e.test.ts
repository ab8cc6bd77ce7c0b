import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { LOAD_PRODUCTS_SQL } from '../../src/inventory/productQueries';
import { bridgeCalls, startApp, type RunningApp } from './harness';

// The ledger through the bridge, on the default company of a fresh home: master
// data written together, an invoice paid in part, refusals, a void, a merge of
// payees and a clean books check; then stock valued at moving average cost and
// re-valued by a back-dated purchase.
describe('ledger scenario', () => {
  let app: RunningApp;
  let db: string;
  const ids: Record<string, number> = {};
  // Starter chart accounts.
  const receivable = 3;
  const payable = 5;
  const sales = 11;
  const costOfGoods = 13;
  const officeSupplies = 17;

  const { ok, refused } = bridgeCalls(() => app);
  const select = async (query: string, values: unknown[] = []) =>
    (await ok('plugin:sql|select', { db, query, values })) as Record<string, unknown>[];
  const save = async (txn: Record<string, unknown>) => {
    const id = await ok('save_transaction', { id: null, txn });
    expect(Number.isInteger(id)).toBe(true);
    return id as number;
  };
  const stockCostLines = (id: number) =>
    select('SELECT account_id, amount, product_id FROM splits WHERE transaction_id = $1 AND stock_cost = 1 ORDER BY account_id', [id]);

  beforeAll(async () => {
    app = await startApp();
    db = ((await app.call('current_company')).body as { url: string }).url;
  }, 60_000);
  afterAll(async () => {
    await app?.stop();
  });

  test('accounts, payees and a product are written together', async () => {
    for (const [name, table] of [
      ['checking', 'accounts'], ['inventory', 'accounts'],
      ['ann', 'payees'], ['annDuplicate', 'payees'], ['vern', 'payees'], ['widget', 'products'],
    ]) ids[name] = (await ok('new_row_id', { table })) as number;
    const writes = [
      { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1000', 'Checking', 'asset', 'bank')", params: [ids.checking] },
      { sql: "INSERT INTO accounts (id, code, name, type, detail) VALUES ($1, '1300', 'Inventory', 'asset', 'inventory')", params: [ids.inventory] },
      { sql: 'INSERT INTO payees (id, name, is_customer, email) VALUES ($1, $2, 1, NULL)', params: [ids.ann, 'Ann Lee'] },
      { sql: 'INSERT INTO payees (id, name, is_customer, email) VALUES ($1, $2, 1, $3)', params: [ids.annDuplicate, 'Ann Lee (2)', 'ann@example.test'] },
      { sql: 'INSERT INTO payees (id, name, is_vendor) VALUES ($1, $2, 1)', params: [ids.vern, 'Vern Supply'] },
      { sql: "INSERT INTO products (id, name, kind, cost_account_id, income_account_id) VALUES ($1, 'Widget', 'product', $2, $3)", params: [ids.widget, ids.inventory, sales] },
      { sql: "INSERT INTO settings (key, value) VALUES ('inventory', '1')" },
    ];
    expect(await ok('save_together', { writes })).toHaveLength(writes.length);
  });

  test('an invoice, a partial payment, and an over-payment refused', async () => {
    ids.invoice = await save({
      kind: 'invoice', date: '2025-02-03', reference: '1001', payeeId: ids.ann,
      splits: [{ accountId: receivable, amount: 10000 }, { accountId: sales, amount: -10000 }],
    });
    ids.payment = await save({
      kind: 'payment', date: '2025-02-10', payeeId: ids.ann,
      splits: [{ accountId: ids.checking, amount: 4000 }, { accountId: receivable, amount: -4000 }],
      applications: [{ invoiceId: ids.invoice, amount: 4000 }],
    });
    const over = {
      kind: 'payment', date: '2025-02-11', payeeId: ids.ann,
      splits: [{ accountId: ids.checking, amount: 7000 }, { accountId: receivable, amount: -7000 }],
      applications: [{ invoiceId: ids.invoice, amount: 7000 }],
    };
    expect(await refused('save_transaction', { id: null, txn: over })).toBe('Invoice 1001 has only 60.00 left to pay.');
    expect(await select("SELECT COUNT(*) AS n FROM transactions WHERE kind = 'payment'")).toEqual([{ n: 1 }]);
    expect(await select('SELECT SUM(amount) AS paid FROM payment_applications WHERE invoice_id = $1', [ids.invoice]))
      .toEqual([{ paid: 4000 }]);
  });

  test('a check is voided: its lines go, the row keeps what was paid from where', async () => {
    const check = await save({
      kind: 'expense', date: '2025-02-12', reference: '501', payeeId: ids.vern,
      splits: [{ accountId: ids.checking, amount: -2500 }, { accountId: officeSupplies, amount: 2500 }],
    });
    expect(await ok('void_transaction', { id: check, reason: '  Lost in the mail ' })).toBeNull();
    expect(await select('SELECT void_reason, void_account_id, void_amount, voided_at IS NOT NULL AS voided FROM transactions WHERE id = $1', [check]))
      .toEqual([{ void_reason: 'Lost in the mail', void_account_id: ids.checking, void_amount: 2500, voided: 1 }]);
    expect(await select('SELECT COUNT(*) AS n FROM splits WHERE transaction_id = $1', [check])).toEqual([{ n: 0 }]);
    expect(await refused('void_transaction', { id: check })).toBe('This is already void.');
  });

  test('a re-date into the closed period is refused', async () => {
    await ok('save_together', { writes: [{ sql: "INSERT INTO settings (key, value) VALUES ('closing_date', '2025-01-31')" }] });
    expect(await refused('change_transaction_dates', { ids: [ids.payment], date: '2025-01-15' })).toBe(
      'The books are closed through 01/31/2025. To change anything dated on or before then, move the closing date in Company settings first.',
    );
    expect(await select('SELECT date FROM transactions WHERE id = $1', [ids.payment])).toEqual([{ date: '2025-02-10' }]);
  });

  test('two payees are merged and the books check out', async () => {
    const second = await save({
      kind: 'invoice', date: '2025-02-15', reference: '1002', payeeId: ids.annDuplicate,
      splits: [{ accountId: receivable, amount: 5000 }, { accountId: sales, amount: -5000 }],
    });
    expect(await ok('merge_payees', { fromId: ids.annDuplicate, intoId: ids.ann })).toBe(1);
    expect(await select('SELECT payee_id FROM transactions WHERE id = $1', [second])).toEqual([{ payee_id: ids.ann }]);
    expect(await select('SELECT name, email FROM payees WHERE id IN ($1, $2)', [ids.ann, ids.annDuplicate]))
      .toEqual([{ name: 'Ann Lee', email: 'ann@example.test' }]);
    const merges = await select("SELECT new_values FROM audit_log WHERE table_name = 'merges'");
    expect(merges.map((row) => JSON.parse(row.new_values as string))).toEqual([
      { table: 'payees', from_id: ids.annDuplicate, into_id: ids.ann, into_name: 'Ann Lee' },
    ]);
    expect(await ok('check_books')).toEqual([]);
  });

  test('stock is valued at moving average cost and re-valued by a back-dated purchase', async () => {
    const purchase = (date: string, reference: string, units: number, cents: number) => save({
      kind: 'bill', date, reference, payeeId: ids.vern,
      splits: [
        { accountId: payable, amount: -cents },
        { accountId: ids.inventory, amount: cents, productId: ids.widget, quantity: units, unitPrice: cents / units },
      ],
    });
    await purchase('2025-03-01', 'B-1', 10, 5000);
    await purchase('2025-03-02', 'B-2', 10, 7000);
    const sale = await save({
      kind: 'invoice', date: '2025-03-05', reference: '1003', payeeId: ids.ann,
      splits: [
        { accountId: receivable, amount: 15000 },
        { accountId: sales, amount: -15000, productId: ids.widget, quantity: 15, unitPrice: 1000 },
      ],
    });
    // 20 units cost 120.00: 6.00 each, so the 15 sold cost 90.00.
    expect(await select("SELECT quantity, value FROM stock_moves WHERE transaction_id = $1 AND kind = 'sale'", [sale]))
      .toEqual([{ quantity: -15, value: -9000 }]);
    expect(await stockCostLines(sale)).toEqual([
      { account_id: costOfGoods, amount: 9000, product_id: null },
      { account_id: ids.inventory, amount: -9000, product_id: ids.widget },
    ]);

    // The invoice's total is its receivable line, not its debits with the cost line.
    const overpay = {
      kind: 'payment', date: '2025-03-06', payeeId: ids.ann,
      splits: [{ accountId: ids.checking, amount: 24000 }, { accountId: receivable, amount: -24000 }],
      applications: [{ invoiceId: sale, amount: 24000 }],
    };
    expect(await refused('save_transaction', { id: null, txn: overpay })).toBe('Invoice 1003 has only 150.00 left to pay.');

    // 10 more units at 2.00 bought before the sale: 30 units cost 140.00, and
    // the 15 sold now cost 70.00.
    await purchase('2025-02-20', 'B-0', 10, 2000);
    expect(await select("SELECT value FROM stock_moves WHERE transaction_id = $1 AND kind = 'sale'", [sale]))
      .toEqual([{ value: -7000 }]);
    expect(await stockCostLines(sale)).toEqual([
      { account_id: costOfGoods, amount: 7000, product_id: null },
      { account_id: ids.inventory, amount: -7000, product_id: ids.widget },
    ]);
    expect(await ok('check_books')).toEqual([]);
  });

  test('the product list: categories first ignoring case, uncategorised last, with line counts', async () => {
    const extra = [['bolt', 'Bolt', 'hardware'], ['axle', 'axle', 'Hardware'], ['design', 'Design', null]] as const;
    const writes = [];
    for (const [key, name, category] of extra) {
      ids[key] = (await ok('new_row_id', { table: 'products' })) as number;
      writes.push({
        sql: "INSERT INTO products (id, name, kind, category) VALUES ($1, $2, 'service', $3)",
        params: [ids[key], name, category],
      });
    }
    await ok('save_together', { writes });
    const rows = await select(LOAD_PRODUCTS_SQL);
    expect(rows.map((row) => [row.name, row.category])).toEqual([
      ['axle', 'Hardware'], ['Bolt', 'hardware'], ['Design', null], ['Widget', null],
    ]);
    expect(rows.slice(0, 3).map((row) => row.line_count)).toEqual([0, 0, 0]);
    // Three bills and the invoice name the widget, and so does the sale's stock-cost line.
    const widget = rows[3];
    expect(widget.account_name).toBe('Sales');
    expect(widget.line_count).toBe(5);
  });
});
