import { beforeAll, describe, expect, test } from 'vitest';
import { accountTotals, datasetTotals, ledgerLinesSql } from '../../src/reports';
import { changedDocumentsSettled } from '../../src/reports/reportData';
import { rangeTotalsSql } from '../../src/reports/ledgerTotals';
import type { SqlValue } from '../../src/db';
import { booksSession } from './books';
import { pointPageAt } from './page';

// The cash statements read what the back end keeps per document; every
// writer marks what it changes, and every total equals the ledger lines'
// plain sums, read before the changed documents are brought up to date and
// after.
describe('cash totals kept per document', () => {
  const books = booksSession();
  const { ok, select } = books;
  const receivable = 3;
  const payable = 5;
  const sales = 11;
  const rent = 18;
  let checking = 0;
  let ann = 0;
  let db = '';

  beforeAll(async () => {
    [checking, ann] = await books.insert([
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1000', 'Checking', 'asset', 'bank')" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_customer, is_vendor) VALUES ($1, 'Ann Lee', 1, 1)" },
    ]);
    db = ((await ok('current_company')) as { url: string }).url;
    pointPageAt(books.app);
  });

  const save = async (txn: Record<string, unknown>, id: number | null = null) => (await ok('save_transaction', { id, txn: { payeeId: ann, ...txn } })) as number;
  const staleIds = async () => (await select('SELECT transaction_id FROM cash_basis_stale ORDER BY 1')).map((r) => r.transaction_id as number);
  const storedCount = async (id: number) => (await select('SELECT COUNT(*) AS n FROM cash_basis_lines WHERE transaction_id = $1', [id]))[0].n as number;

  const plain = async (from: string | null, to: string | null, basis: 'cash' | 'accrual' = 'cash') => {
    const rows = await select(
      `SELECT l.account_id, SUM(l.amount) AS balance FROM ${ledgerLinesSql(basis)} l
        WHERE ($1 IS NULL OR l.date >= $1) AND ($2 IS NULL OR l.date <= $2) GROUP BY l.account_id`,
      [from, to],
    );
    return new Map(rows.map((r) => [r.account_id as number, r.balance as number]));
  };
  const nonZero = (balances: Iterable<[number, number]>) => [...balances].filter(([, b]) => b !== 0).sort((a, b) => a[0] - b[0]);

  // Every range's totals three ways: straight from the stored rows and the
  // pending documents (nothing brought up to date), and as the statements
  // read them, alone and together. The accrual totals, read from the
  // monthly sums and the days of the months a range cuts through, too.
  async function expectTotalsEqualTheLedgerLines(ranges: [string | null, string | null][], when: string) {
    const params: SqlValue[] = [];
    const raw = await select(rangeTotalsSql('cash', ranges.map(([from, to]) => ({ from, to })), params), params);
    const together = await datasetTotals(ranges.map(([from, to]) => ({ from, to })), 'cash');
    const accrual = await datasetTotals(ranges.map(([from, to]) => ({ from, to })), 'accrual');
    for (const [k, [from, to]] of ranges.entries()) {
      const label = `${when}: ${from} to ${to}`;
      const byLine = nonZero((await plain(from, to, 'accrual')).entries());
      expect(nonZero(accrual[k].map((a) => [a.id, a.balance])), `${label}, accrual`).toEqual(byLine);
      const expected = nonZero((await plain(from, to)).entries());
      const unsettled = raw.filter((r) => r.dataset === k).map((r) => [r.account_id as number, r.balance as number] as [number, number]);
      expect(nonZero(unsettled), `${label}, before settling`).toEqual(expected);
      const alone = await accountTotals(to, from, 'cash');
      expect(nonZero(alone.map((a) => [a.id, a.balance])), label).toEqual(expected);
      expect(together[k], label).toEqual(alone);
    }
    // The reading that found changed documents has them brought up to date.
    await changedDocumentsSettled();
    expect(await staleIds(), when).toEqual([]);
  }

  test('each writer marks the documents it changes; a cash reading brings them up to date', async () => {
    const invoice = await save({
      kind: 'invoice', date: '2028-01-10', reference: '5001',
      splits: [{ accountId: receivable, amount: 9000 }, { accountId: sales, amount: -6001 }, { accountId: rent, amount: -2999 }],
    });
    const payment = await save({
      kind: 'payment', date: '2028-02-01', splits: [{ accountId: checking, amount: 4000 }, { accountId: receivable, amount: -4000 }],
      applications: [{ invoiceId: invoice, amount: 4000 }],
    });
    await accountTotals(null, null, 'cash');
    await changedDocumentsSettled();
    expect(await storedCount(invoice)).toBeGreaterThan(0);

    const writers: [string, () => Promise<unknown>][] = [
      ['the write path: the invoice saved again on another day', () => save({
        kind: 'invoice', date: '2028-01-12', reference: '5001',
        splits: [{ accountId: receivable, amount: 9000 }, { accountId: sales, amount: -6001 }, { accountId: rent, amount: -2999 }],
      }, invoice)],
      ['the write path: the payment moved to another day', () => ok('change_transaction_dates', { ids: [payment], date: '2028-02-03' })],
      ['the page: an application changed by its own SQL', () => ok('plugin:sql|execute', {
        db, query: 'UPDATE payment_applications SET amount = 3500 WHERE invoice_id = $1', values: [invoice],
      })],
      ['the page: an application deleted in a batch', () => ok('save_together', { writes: [{ sql: 'DELETE FROM payment_applications WHERE invoice_id = $1', params: [invoice] }] })],
    ];
    for (const [writer, write] of writers) {
      await write();
      expect(await staleIds(), writer).toContain(invoice);
      expect(await storedCount(invoice), writer).toBe(0);
      await expectTotalsEqualTheLedgerLines([[null, null], ['2028-02-01', '2028-02-28'], [null, '2028-01-31']], writer);
    }
  });

  test('after random documents, payments, credits, new dates, voids and deletions', async () => {
    let seed = 20_260_317;
    const random = () => {
      seed = (seed + 0x6d2b79f5) | 0;
      let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4_294_967_296;
    };
    const below = (n: number) => Math.floor(random() * n);
    const pick = <T,>(items: T[]) => items[below(items.length)];
    const day = () => `2029-${String(1 + below(12)).padStart(2, '0')}-${String(1 + below(28)).padStart(2, '0')}`;
    const amount = () => 101 + below(9_900);

    // Lines of odd amounts, sometimes owed on two receivable or payable lines.
    const document = (kind: 'invoice' | 'bill') => {
      const owing = kind === 'invoice' ? receivable : payable;
      const sign = kind === 'invoice' ? 1 : -1;
      const lines = Array.from({ length: 1 + below(3) }, () => ({ accountId: pick([sales, rent]), amount: -sign * amount() }));
      const total = -lines.reduce((sum, l) => sum + l.amount, 0);
      const owed = below(4) === 0 ? [{ accountId: owing, amount: Math.trunc(total / 3) }, { accountId: owing, amount: total - Math.trunc(total / 3) }] : [{ accountId: owing, amount: total }];
      return save({ kind, date: day(), reference: `R${below(1_000_000)}`, splits: [...owed, ...lines] });
    };
    const open = async () =>
      (await select(
        `SELECT t.id, t.kind, ABS(SUM(s.amount)) - COALESCE((SELECT SUM(amount) FROM payment_applications WHERE invoice_id = t.id), 0) AS due
           FROM transactions t JOIN splits s ON s.transaction_id = t.id JOIN accounts a ON a.id = s.account_id
          WHERE t.kind IN ('invoice', 'bill') AND a.subtype IN ('receivable', 'payable') AND t.date LIKE '2029-%'
          GROUP BY t.id HAVING due > 0`,
      )) as { id: number; kind: string; due: number }[];
    const ofKind = async (kinds: string[]) =>
      (await select(`SELECT id FROM transactions WHERE date LIKE '2029-%' AND kind IN (${kinds.map((k) => `'${k}'`).join(', ')}) AND voided_at IS NULL`)).map((r) => r.id as number);

    const steps: Record<string, () => Promise<unknown>> = {
      invoice: () => document('invoice'),
      bill: () => document('bill'),
      pay: async () => {
        const due = await open();
        if (due.length === 0) return;
        const doc = pick(due);
        const paid = below(3) === 0 ? doc.due : 1 + below(doc.due);
        const [cash, owing, kind] = doc.kind === 'invoice' ? [paid, receivable, 'payment'] : [-paid, payable, 'bill_payment'];
        await save({ kind, date: day(), splits: [{ accountId: checking, amount: cash }, { accountId: owing, amount: -cash }], applications: [{ invoiceId: doc.id, amount: paid }] });
      },
      credit: async () => {
        const due = (await open()).filter((d) => d.kind === 'invoice');
        if (due.length === 0) return;
        const doc = pick(due);
        const credited = 1 + below(doc.due);
        await save({
          kind: 'credit_memo', date: day(), reference: `C${below(1_000_000)}`,
          splits: [{ accountId: receivable, amount: -credited }, { accountId: sales, amount: credited }], applications: [{ invoiceId: doc.id, amount: credited }],
        });
      },
      redate: async () => {
        const ids = await ofKind(['invoice', 'bill', 'payment', 'bill_payment', 'credit_memo']);
        if (ids.length > 0) await ok('change_transaction_dates', { ids: [pick(ids)], date: day() });
      },
      void: async () => {
        const ids = await ofKind(['bill_payment']);
        if (ids.length > 0) await ok('void_transaction', { id: pick(ids), reason: 'Test' });
      },
      delete: async () => {
        const ids = await ofKind(['payment', 'bill_payment', 'credit_memo']);
        if (ids.length > 0) await ok('delete_transaction', { id: pick(ids) });
      },
      'page halves an application': async () => {
        const rows = await select("SELECT a.payment_id, a.invoice_id FROM payment_applications a JOIN transactions t ON t.id = a.invoice_id WHERE t.date LIKE '2029-%' AND a.amount > 1");
        if (rows.length === 0) return;
        const row = pick(rows);
        await ok('plugin:sql|execute', {
          db, query: 'UPDATE payment_applications SET amount = amount / 2 WHERE payment_id = $1 AND invoice_id = $2', values: [row.payment_id, row.invoice_id],
        });
      },
    };
    const weighted = ['invoice', 'invoice', 'bill', 'pay', 'pay', 'pay', 'credit', 'redate', 'void', 'delete', 'page halves an application'];
    for (let i = 0; i < 12; i++) await (i % 3 === 0 ? steps.bill : steps.invoice)();

    const ranges = (): [string | null, string | null][] => {
      const fixed: [string | null, string | null][] = [
        [null, null], [null, '2029-06-30'], ['2029-03-01', null], ['2029-01-01', '2029-12-31'], ['2029-01-15', '2029-03-31'], ['2029-02-01', '2029-02-28'],
      ];
      const months = Array.from({ length: 12 }, (_, m): [string, string] => [`2029-${String(m + 1).padStart(2, '0')}-01`, `2029-${String(m + 1).padStart(2, '0')}-28`]);
      const drawn = Array.from({ length: 6 }, (): [string, string] => [day(), day()].sort() as [string, string]);
      return [...fixed, ...months, ...drawn];
    };
    for (let round = 0; round < 6; round++) {
      const done: string[] = [];
      for (let i = 0; i < 10; i++) {
        const step = pick(weighted);
        await steps[step]();
        done.push(step);
      }
      await expectTotalsEqualTheLedgerLines(ranges(), `round ${round} (${done.join(', ')})`);
    }
  }, 240_000);
});
