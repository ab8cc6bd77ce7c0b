import { beforeAll, describe, expect, test } from 'vitest';
import { today } from '../../src/format';
import { accountTotals, costDrift, datasetTotals, lastMonths, ledgerLinesSql, openDocumentsAsOf, openingResultJournals } from '../../src/reports';
import { setupProgress } from '../../src/home/setup';
import { loadSnapshot } from '../../src/reports/snapshot/snapshotData';
import { booksSession } from './books';
import { pointPageAt } from './page';

// The report data functions run as the pages run them, against a company
// file served by the back end.
describe('report data against a company file', () => {
  const books = booksSession();
  const { ok, select } = books;
  const receivable = 3;
  const sales = 11;
  let checking = 0;
  let ann = 0;
  let project = 0;
  let invoice = 0;

  const balanceOf = (rows: { id: number; balance: number }[], id: number) => rows.find((r) => r.id === id)?.balance;

  beforeAll(async () => {
    [checking, ann] = await books.insert([
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1000', 'Checking', 'asset', 'bank')" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Ann Lee', 1)" },
    ]);
    [project] = await books.insert([{ table: 'projects', sql: 'INSERT INTO projects (id, customer_id, name) VALUES ($1, $2, \'Roof\')', params: [ann] }]);
    // An invoice that owes on two receivable lines (60.00 and 40.00), one
    // income line on the project; paid 50.00.
    invoice = (await ok('save_transaction', {
      id: null,
      txn: {
        kind: 'invoice', date: '2026-02-01', reference: '2001', payeeId: ann,
        splits: [{ accountId: receivable, amount: 6000 }, { accountId: receivable, amount: 4000 }, { accountId: sales, amount: -10000, projectId: project }],
      },
    })) as number;
    await ok('save_transaction', {
      id: null,
      txn: {
        kind: 'payment', date: '2026-03-01', payeeId: ann, splits: [{ accountId: checking, amount: 5000 }, { accountId: receivable, amount: -5000 }],
        applications: [{ invoiceId: invoice, amount: 5000 }],
      },
    });
    pointPageAt(books.app);
  });

  test('a document with two receivable lines counts once on the cash basis', async () => {
    const rows = await select(`SELECT l.row_key, l.account_id, l.amount FROM ${ledgerLinesSql('cash')} l WHERE l.transaction_id = $1 OR l.row_key LIKE 'r%' ORDER BY l.row_key`, [invoice]);
    expect(rows).toEqual([
      { row_key: expect.stringMatching(/^a\d+-\d+$/), account_id: sales, amount: -5000 },
      { row_key: expect.stringMatching(/^r\d+-\d+$/), account_id: receivable, amount: 5000 },
    ]);
    const cash = await accountTotals(null, null, 'cash');
    expect([balanceOf(cash, sales), balanceOf(cash, receivable), balanceOf(cash, checking)]).toEqual([-5000, 0, 5000]);
  });

  test('one reading of several datasets equals each read alone, tag filters included', async () => {
    const datasets = [
      { from: '2026-01-01', to: '2026-12-31' },
      { from: null, to: '2026-02-28' },
      { from: '2026-03-01', to: '2026-03-01', filters: { project_id: project } },
      { from: '2026-01-01', to: '2026-12-31', filters: { project_id: null } },
    ];
    for (const basis of ['accrual', 'cash'] as const) {
      const together = await datasetTotals(datasets, basis);
      const alone = await Promise.all(datasets.map((d) => accountTotals(d.to, d.from, basis, d.filters ?? {})));
      expect(together).toEqual(alone);
    }
    // On the cash basis the project keeps the recognised income and drops
    // the reversal on receivables.
    const [byProject] = await datasetTotals([{ from: null, to: '2026-12-31', filters: { project_id: project } }], 'cash');
    expect([balanceOf(byProject, sales), balanceOf(byProject, receivable)]).toEqual([-5000, 0]);
  });

  test('totals summed by account equal a plain sum of the ledger lines, on both bases', async () => {
    // Next year's books settle in every way the cash basis must follow:
    // thirds paid in two parts (each part rounded on its own), a credit memo
    // applied to an invoice, a bill paid in part, a payment not applied to
    // anything, a journal to receivables and a document with nothing owing.
    const payable = 5;
    const rent = 18;
    const save = (txn: Record<string, unknown>) => ok('save_transaction', { id: null, txn: { payeeId: ann, ...txn } }) as Promise<number>;
    const thirds = await save({
      kind: 'invoice', date: '2027-01-10', reference: '3001',
      splits: [{ accountId: receivable, amount: 10000 }, { accountId: sales, amount: -3333 }, { accountId: rent, amount: -3333 }, { accountId: sales, amount: -3334 }],
    });
    const pay = (date: string, invoiceId: number, amount: number) =>
      save({ kind: 'payment', date, splits: [{ accountId: checking, amount }, { accountId: receivable, amount: -amount }], applications: [{ invoiceId, amount }] });
    await pay('2027-02-01', thirds, 3700);
    await pay('2027-03-01', thirds, 2900);
    const credited = await save({ kind: 'invoice', date: '2027-01-20', reference: '3002', splits: [{ accountId: receivable, amount: 7000 }, { accountId: sales, amount: -7000 }] });
    await save({
      kind: 'credit_memo', date: '2027-02-15', reference: '3003',
      splits: [{ accountId: receivable, amount: -1500 }, { accountId: sales, amount: 1500 }], applications: [{ invoiceId: credited, amount: 1500 }],
    });
    const bill = await save({ kind: 'bill', date: '2027-01-05', reference: 'B-1', splits: [{ accountId: payable, amount: -9000 }, { accountId: rent, amount: 9000 }] });
    await save({
      kind: 'bill_payment', date: '2027-03-15', splits: [{ accountId: checking, amount: -4000 }, { accountId: payable, amount: 4000 }],
      applications: [{ invoiceId: bill, amount: 4000 }],
    });
    await save({ kind: 'payment', date: '2027-02-20', splits: [{ accountId: checking, amount: 800 }, { accountId: receivable, amount: -800 }] });
    await save({ kind: 'journal', date: '2027-02-10', splits: [{ accountId: receivable, amount: 1200 }, { accountId: sales, amount: -1200 }] });
    await save({ kind: 'invoice', date: '2027-02-05', reference: '3004', splits: [{ accountId: sales, amount: 500 }, { accountId: sales, amount: -500 }] });
    // Documents paid at once, which move whole to the day they are paid:
    // across the end of February, across the turn of the year, and paid
    // before the invoice was written (it counts on the invoice's day). One
    // paid at once but owing on two receivable lines is settled line by line.
    const atOnce = await save({ kind: 'invoice', date: '2027-02-25', reference: '3005', splits: [{ accountId: receivable, amount: 3001 }, { accountId: sales, amount: -2000 }, { accountId: rent, amount: -1001 }] });
    await pay('2027-03-02', atOnce, 3001);
    const december = await save({ kind: 'bill', date: '2026-12-20', reference: 'B-2', splits: [{ accountId: payable, amount: -2500 }, { accountId: rent, amount: 2500 }] });
    await save({
      kind: 'bill_payment', date: '2027-01-05', splits: [{ accountId: checking, amount: -2500 }, { accountId: payable, amount: 2500 }],
      applications: [{ invoiceId: december, amount: 2500 }],
    });
    const prepaid = await save({ kind: 'payment', date: '2027-01-02', splits: [{ accountId: checking, amount: 900 }, { accountId: receivable, amount: -900 }] });
    const later = await save({ kind: 'invoice', date: '2027-01-12', reference: '3006', splits: [{ accountId: receivable, amount: 900 }, { accountId: sales, amount: -900 }] });
    await ok('save_transaction', {
      id: prepaid,
      txn: { kind: 'payment', date: '2027-01-02', payeeId: ann, splits: [{ accountId: checking, amount: 900 }, { accountId: receivable, amount: -900 }], applications: [{ invoiceId: later, amount: 900 }] },
    });
    const twoLines = await save({ kind: 'invoice', date: '2027-02-27', reference: '3007', splits: [{ accountId: receivable, amount: 1000 }, { accountId: receivable, amount: 500 }, { accountId: sales, amount: -1500 }] });
    await pay('2027-03-01', twoLines, 1500);

    const ranges: [string | null, string | null][] = [
      [null, null], [null, '2026-01-31'], [null, '2026-02-01'], [null, '2026-02-28'], [null, '2026-12-31'],
      ['2026-02-01', '2026-02-28'], ['2026-03-01', null], ['2026-01-01', '2026-12-31'],
      [null, '2027-02-01'], [null, '2027-02-28'], ['2027-02-01', '2027-02-28'], ['2027-02-16', '2027-03-01'], ['2027-01-01', null], ['2027-03-02', null],
      ['2027-01-10', '2027-01-31'], [null, '2027-01-04'], ['2026-12-01', '2026-12-31'], ['2027-03-02', '2027-03-02'],
      // A range the others cover day after day, summed from them.
      ['2027-01-01', '2027-01-09'], ['2027-01-01', '2027-02-28'],
    ];
    const plain = async (basis: 'accrual' | 'cash', from: string | null, to: string | null) => {
      const rows = await select(
        `SELECT l.account_id, SUM(l.amount) AS balance FROM ${ledgerLinesSql(basis)} l
          WHERE ($1 IS NULL OR l.date >= $1) AND ($2 IS NULL OR l.date <= $2) GROUP BY l.account_id`,
        [from, to],
      );
      return new Map(rows.map((r) => [r.account_id as number, r.balance as number]));
    };
    for (const basis of ['accrual', 'cash'] as const) {
      const together = await datasetTotals(ranges.map(([from, to]) => ({ from, to })), basis);
      for (const [k, [from, to]] of ranges.entries()) {
        const expected = await plain(basis, from, to);
        const alone = await accountTotals(to, from, basis);
        expect(alone.map((a) => [a.id, a.balance]), `${basis} ${from} to ${to}`).toEqual(alone.map((a) => [a.id, expected.get(a.id) ?? 0]));
        expect(together[k]).toEqual(alone);
      }
    }
  });

  test('open documents as they stood: later documents and payments do not count', async () => {
    expect(await openDocumentsAsOf('invoice', '2026-01-31')).toEqual([]);
    const [before] = await openDocumentsAsOf('invoice', '2026-02-15');
    expect(before).toMatchObject({ id: invoice, total: 10000, paid: 0, party: 'Ann Lee', number: '2001' });
    const after = await openDocumentsAsOf('invoice', '2026-03-01');
    expect(after.map((d) => [d.kind, d.total, d.paid])).toEqual([
      ['invoice', 10000, 5000],
      ['payment', -5000, -5000],
    ]);
  });
  test('opening journals of results, and the set-up counts', async () => {
    const ownersEquity = 8;
    const rent = 18;
    const journal = (date: string, memo: string, splits: { accountId: number; amount: number }[]) =>
      ok('save_transaction', { id: null, txn: { kind: 'journal', date, memo, splits } }) as Promise<number>;
    const results = await journal('2025-12-31', 'Opening balance: last year', [
      { accountId: sales, amount: -30000 },
      { accountId: rent, amount: 10000 },
      { accountId: ownersEquity, amount: 20000 },
    ]);
    // Touches a bank account, or no result account at all, or falls on the day itself: none of them count.
    await journal('2025-12-31', 'Opening balance', [{ accountId: sales, amount: -500 }, { accountId: checking, amount: 500 }]);
    await journal('2025-12-31', 'Opening balance', [{ accountId: ownersEquity, amount: -700 }, { accountId: checking, amount: 700 }]);
    await journal('2026-01-01', 'Opening balance', [{ accountId: sales, amount: -900 }, { accountId: ownersEquity, amount: 900 }]);
    const found = await openingResultJournals('2026-01-01', ownersEquity);
    expect(found.ids).toEqual([results]);
    expect([...found.totals.entries()].sort()).toEqual([[sales, -30000], [rent, 10000]].sort());

    expect(await setupProgress()).toEqual({ company_name: 'My Company', has_address: 0, bank_accounts: 1, imported: 0, to_review: 0, contacts: 1 });
  });

  test('materials drift: none without an inventory account; booked 10% over the estimates for three months', async () => {
    expect(await costDrift(today(), 'accrual')).toBeNull();
    const [inventory, materials, widget] = await books.insert([
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, detail) VALUES ($1, '1300', 'Inventory', 'asset', 'inventory')" },
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, detail) VALUES ($1, '5100', 'Materials', 'expense', 'materials')" },
      { table: 'products', sql: "INSERT INTO products (id, name, cost) VALUES ($1, 'Widget', 1000)" },
    ]);
    for (const month of lastMonths(today(), 4).slice(0, 3)) {
      // Ten widgets sold at an estimated 10.00 each; materials booked at 110.00.
      await ok('save_transaction', {
        id: null,
        txn: {
          kind: 'invoice', date: `${month}-15`, reference: `W-${month}`, payeeId: ann,
          splits: [{ accountId: receivable, amount: 20000 }, { accountId: sales, amount: -20000, productId: widget, quantity: 10 }],
        },
      });
      await ok('save_transaction', {
        id: null,
        txn: { kind: 'journal', date: `${month}-20`, splits: [{ accountId: materials, amount: 11000 }, { accountId: inventory, amount: -11000 }] },
      });
    }
    const drift = await costDrift(today(), 'accrual');
    expect(drift?.months).toEqual(lastMonths(today(), 4).slice(0, 3));
    expect(drift?.share).toBeCloseTo(0.1, 10);
  });

  test('the snapshot of a month brought in from the old app: as booked, with its stock worked back from the month-end entries', async () => {
    const [stock, parts, equity] = await books.insert([
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, detail) VALUES ($1, '1390', 'Stock', 'asset', 'inventory')" },
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, cost_of_sales) VALUES ($1, '5290', 'Parts used', 'expense', 1)" },
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '3190', 'Owner equity', 'equity')" },
    ]);
    await ok('save_together', {
      writes: [{ sql: "INSERT INTO settings (key, value) VALUES ('books_start', '2026-05-01'), ('history_from', '2026-01')" }],
    });
    const journal = (date: string, splits: { accountId: number; amount: number }[]) => ok('save_transaction', { id: null, txn: { kind: 'journal', date, splits } });
    // March and April as the old app booked them: 800.00 of sales in March,
    // stock used up at each month end; the stock counted at the move, 2,000.00.
    await journal('2026-03-10', [{ accountId: checking, amount: 80000 }, { accountId: sales, amount: -80000 }]);
    await journal('2026-03-31', [{ accountId: parts, amount: 30000 }, { accountId: stock, amount: -30000 }]);
    await journal('2026-04-30', [{ accountId: parts, amount: 10000 }, { accountId: stock, amount: -10000 }]);
    await journal('2026-04-30', [{ accountId: stock, amount: 200000 }, { accountId: equity, amount: -200000 }]);
    try {
      const snapshot = await loadSnapshot('2026-03', 'accrual', 1);
      const march = snapshot.month;
      expect([march.hasHistory, march.beginningKnown, march.openingNet]).toEqual([true, true, 0]);
      // Stock at the history's end is 1,600.00: March began with it plus
      // the 400.00 used since, and ended with it plus April's 100.00.
      expect(march.booked).toMatchObject({ beginningInventory: 200000, endingInventory: 170000, purchases: 0 });
      expect(march.figures).toMatchObject({ sales: 80000, beginningInventory: 200000, endingInventory: 170000, netIncome: 50000 });
      expect(snapshot.trend.at(-1)).toEqual({ month: '2026-03', sales: 80000, operatingProfit: 50000 });
    } finally {
      await ok('save_together', { writes: [{ sql: "DELETE FROM settings WHERE key IN ('books_start', 'history_from')" }] });
    }
  });
});
