import { beforeAll, describe, expect, test } from 'vitest';
import { addDays, today } from '../../src/format';
import { loadHome } from '../../src/home/loadHome';
import { monthToDate } from '../../src/home/figures';
import { booksSession } from './books';
import { pointPageAt } from './page';

// Home's load run as the page runs it, against a company file served by the
// back end: the figures of a small company, and which computer of a shared
// company creates the automatic recurring transactions.
describe("Home's load against a company file", () => {
  const books = booksSession();
  const { ok, select } = books;
  let CHECKING = 0;
  const RECEIVABLE = 3;
  const PAYABLE = 5;
  const SALES = 11;
  const RENT = 17;
  const day = today();
  const mtd = monthToDate(day);
  let ann = 0;
  let acme = 0;
  let overdue = 0;

  const save = (txn: Record<string, unknown>) => ok('save_transaction', { id: null, txn }) as Promise<number>;

  beforeAll(async () => {
    [CHECKING, ann, acme] = await books.insert([
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, subtype, institution) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'First Bank')" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Ann Lee', 1)" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Acme Supply', 1)" },
      // A card account with nothing on it yet still makes a card total.
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '2100', 'Visa', 'liability', 'credit_card')" },
    ]);
    // Sales and rent on the first of this month and of the month before.
    await save({ kind: 'deposit', date: mtd.from, splits: [{ accountId: CHECKING, amount: 1000_00 }, { accountId: SALES, amount: -1000_00 }] });
    await save({ kind: 'deposit', date: mtd.previousFrom, splits: [{ accountId: CHECKING, amount: 800_00 }, { accountId: SALES, amount: -800_00 }] });
    await save({ kind: 'expense', date: mtd.from, splits: [{ accountId: CHECKING, amount: -300_00 }, { accountId: RENT, amount: 300_00 }] });
    await save({ kind: 'expense', date: mtd.previousFrom, splits: [{ accountId: CHECKING, amount: -400_00 }, { accountId: RENT, amount: 400_00 }] });
    // An invoice overdue for 40 days, part paid; one sent today; a bill due in three days.
    overdue = await save({
      kind: 'invoice', date: addDays(day, -70), dueDate: addDays(day, -40), reference: '1001', payeeId: ann,
      splits: [{ accountId: RECEIVABLE, amount: 500_00 }, { accountId: SALES, amount: -500_00 }],
    });
    await save({
      kind: 'payment', date: addDays(day, -65), payeeId: ann,
      splits: [{ accountId: CHECKING, amount: 200_00 }, { accountId: RECEIVABLE, amount: -200_00 }], applications: [{ invoiceId: overdue, amount: 200_00 }],
    });
    await save({
      kind: 'invoice', date: day, dueDate: addDays(day, 30), reference: '1002', payeeId: ann,
      splits: [{ accountId: RECEIVABLE, amount: 800_00 }, { accountId: SALES, amount: -800_00 }],
    });
    await save({
      kind: 'bill', date: day, dueDate: addDays(day, 3), reference: 'B-7', payeeId: acme,
      splits: [{ accountId: PAYABLE, amount: -250_00 }, { accountId: RENT, amount: 250_00 }],
    });
    pointPageAt(books.app);
  });

  test('balances, the month so far, what is overdue and due, the cash flow and the checklist', async () => {
    const home = await loadHome('accrual', day);
    expect(home.snapshot).toEqual({ cash: 1300_00, receivable: 1100_00, payable: 250_00, cards: 0 });
    expect([home.overdueTotal, home.billsDueSoon]).toEqual([300_00, 250_00]);
    expect(home.overdue.map((d) => [d.id, d.total - d.paid])).toEqual([[overdue, 300_00]]);
    expect(home.current).toEqual({ income: 1800_00, expenses: 550_00, net: 1250_00 });
    expect(home.previous).toEqual({ income: 800_00, expenses: 400_00, net: 400_00 });
    // The overdue invoice is expected this month (and overdue), the new one in its due month.
    const thisMonth = home.cashFlow.find((r) => r.month === day.slice(0, 7));
    expect(thisMonth).toMatchObject({ cashIn: 1000_00, cashOut: 300_00, overdueIn: 300_00 });
    const expectedIn = home.cashFlow.reduce((sum, r) => sum + r.expectedIn, 0);
    const expectedOut = home.cashFlow.reduce((sum, r) => sum + r.expectedOut, 0);
    expect([expectedIn, expectedOut]).toEqual([1100_00, 250_00]);
    expect(home.steps.filter((s) => s.done).map((s) => s.id)).toEqual(['accounts', 'contacts']);
    // The steps done are remembered, so they stay done.
    expect(await select("SELECT value FROM settings WHERE key = 'setup_completed'")).toEqual([{ value: '["accounts","contacts"]' }]);
  });

  test('on the cash basis the month counts what was received and paid', async () => {
    const home = await loadHome('cash', day);
    expect(home.current).toEqual({ income: 1000_00, expenses: 300_00, net: 700_00 });
  });

  test('in a shared company only the first computer creates the due automatic recurring transactions', async () => {
    const template = JSON.stringify({
      kind: 'expense', payeeId: null, memo: 'Cleaning',
      splits: [{ accountId: CHECKING, amount: -45_00 }, { accountId: RENT, amount: 45_00 }], dueDays: null,
    });
    await ok('save_together', {
      writes: [
        {
          sql: "INSERT INTO recurring (id, name, kind, template, frequency, start_date, next_date, mode) VALUES (77, 'Cleaning', 'expense', $1, 'monthly', $2, $2, 'auto')",
          params: [template, day],
        },
        // This computer joined the shared company second.
        { sql: 'UPDATE sync_device SET number = 1 WHERE id = 1' },
      ],
    });
    const second = await loadHome('accrual', day);
    expect(second.recurring.created).toEqual([]);
    expect(second.recurring.due.map((row) => row.name)).toEqual(['Cleaning']);
    expect(await select("SELECT COUNT(*) AS made FROM transactions WHERE memo = 'Cleaning'")).toEqual([{ made: 0 }]);

    // The first computer creates it, once.
    await ok('save_together', { writes: [{ sql: 'UPDATE sync_device SET number = 0 WHERE id = 1' }] });
    const first = await loadHome('accrual', day);
    expect(first.recurring.created.map((made) => [made.name, made.date])).toEqual([['Cleaning', day]]);
    expect(first.recurring.due).toEqual([]);
    expect(await select("SELECT COUNT(*) AS made FROM transactions WHERE memo = 'Cleaning'")).toEqual([{ made: 1 }]);
  });
});
