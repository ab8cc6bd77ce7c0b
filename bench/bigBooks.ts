// The big books of the report and Home benchmarks: 100,000 transactions
// (invoices, bills, full and partial payments with their applications,
// credit memos, expenses and journals; about 250,000 splits) spread over the
// five years from 2021, written table by table through the bridge.
import { series } from './timing';

// WENDROSIL_BENCH_REPORTS_SCALE=10 makes the same books ten times over (a
// million transactions over the same five years).
export const SCALE = Number(process.env.WENDROSIL_BENCH_REPORTS_SCALE ?? 1);
export const COUNTS = Object.fromEntries(
  Object.entries({ invoices: 25_000, fullPayments: 15_000, partPayments: 5_000, creditMemos: 2_000, bills: 15_000, billPayments: 10_000, expenses: 25_000, journals: 3_000 }).map(
    ([kind, count]) => [kind, count * SCALE],
  ),
) as Record<'invoices' | 'fullPayments' | 'partPayments' | 'creditMemos' | 'bills' | 'billPayments' | 'expenses' | 'journals', number>;
const CUSTOMERS = 200;
const VENDORS = 100;

const day = (i: string, spread: number) => `date('2021-01-01', '+' || (${i} * 1825 / ${spread}) || ' days')`;

export interface Ids {
  base: number;
  checking: number;
  receivable: number;
  payable: number;
  sales: number;
  services: number;
  supplies: number;
  rent: number;
  equity: number;
}

// The books written table by table, a statement per kind of transaction.
export function booksWrites(ids: Ids): string[] {
  const { base, checking, receivable, payable, sales, services, supplies, rent, equity } = ids;
  const at = (offset: number) => (i: string) => `${base} + ${offset * SCALE} + ${i}`;
  const invoice = at(1_000);
  const payment = at(100_000);
  const memo = at(200_000);
  const bill = at(300_000);
  const billPayment = at(400_000);
  const expense = at(500_000);
  const journal = at(600_000);
  const amount = (i: string) => `(3000 + (${i} % 997) * 37)`;
  const customer = (i: string) => `${base} + (${i} % ${CUSTOMERS})`;
  const vendor = (i: string) => `${base} + ${CUSTOMERS} + (${i} % ${VENDORS})`;
  const c = COUNTS;
  const payments = c.fullPayments + c.partPayments;
  return [
    `INSERT INTO payees (id, name, is_customer) ${series(CUSTOMERS)} SELECT ${base} + i, 'Customer ' || i, 1 FROM n`,
    `INSERT INTO payees (id, name, is_vendor) ${series(VENDORS)} SELECT ${base} + ${CUSTOMERS} + i, 'Vendor ' || i, 1 FROM n`,
    `INSERT INTO transactions (id, kind, date, due_date, reference, payee_id) ${series(c.invoices)}
      SELECT ${invoice('i')}, 'invoice', ${day('i', c.invoices)}, date(${day('i', c.invoices)}, '+30 days'), 'INV' || i, ${customer('i')} FROM n`,
    // An invoice owes its amount; two income lines, a third on every other one.
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.invoices * 4)}
      SELECT ${invoice('(i / 4)')},
             CASE i % 4 WHEN 0 THEN ${receivable} WHEN 1 THEN ${sales} ELSE ${services} END,
             CASE i % 4 WHEN 0 THEN ${amount('(i / 4)')} WHEN 1 THEN -(${amount('(i / 4)')} - 1000)
                        WHEN 2 THEN CASE WHEN (i / 4) % 2 = 0 THEN -1000 ELSE -600 END ELSE -400 END
        FROM n WHERE i % 4 < 3 OR (i / 4) % 2 = 1`,
    `INSERT INTO transactions (id, kind, date, payee_id) ${series(payments)}
      SELECT ${payment('i')}, 'payment', date(${day('i', c.invoices)}, '+20 days'), ${customer('i')} FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(payments * 2)}
      SELECT ${payment('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${receivable} END,
             (CASE i % 2 WHEN 0 THEN 1 ELSE -1 END) * (CASE WHEN (i / 2) < ${c.fullPayments} THEN ${amount('(i / 2)')} ELSE ${amount('(i / 2)')} / 2 END) FROM n`,
    `INSERT INTO payment_applications (payment_id, invoice_id, amount) ${series(payments)}
      SELECT ${payment('i')}, ${invoice('i')}, CASE WHEN i < ${c.fullPayments} THEN ${amount('i')} ELSE ${amount('i')} / 2 END FROM n`,
    `INSERT INTO transactions (id, kind, date, payee_id, reference) ${series(c.creditMemos)}
      SELECT ${memo('i')}, 'credit_memo', date(${day(`(${payments} + i)`, c.invoices)}, '+5 days'), ${customer(`(${payments} + i)`)}, 'CM' || i FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.creditMemos * 2)}
      SELECT ${memo('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${receivable} ELSE ${sales} END, CASE i % 2 WHEN 0 THEN -1000 ELSE 1000 END FROM n`,
    `INSERT INTO payment_applications (payment_id, invoice_id, amount) ${series(c.creditMemos)}
      SELECT ${memo('i')}, ${invoice(`(${payments} + i)`)}, 1000 FROM n`,
    `INSERT INTO transactions (id, kind, date, due_date, reference, payee_id) ${series(c.bills)}
      SELECT ${bill('i')}, 'bill', ${day('i', c.bills)}, date(${day('i', c.bills)}, '+30 days'), 'B' || i, ${vendor('i')} FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.bills * 2)}
      SELECT ${bill('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${payable} ELSE ${supplies} END, (CASE i % 2 WHEN 0 THEN -1 ELSE 1 END) * ${amount('(i / 2)')} FROM n`,
    `INSERT INTO transactions (id, kind, date, payee_id) ${series(c.billPayments)}
      SELECT ${billPayment('i')}, 'bill_payment', date(${day('i', c.bills)}, '+25 days'), ${vendor('i')} FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.billPayments * 2)}
      SELECT ${billPayment('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${payable} END, (CASE i % 2 WHEN 0 THEN -1 ELSE 1 END) * ${amount('(i / 2)')} FROM n`,
    `INSERT INTO payment_applications (payment_id, invoice_id, amount) ${series(c.billPayments)} SELECT ${billPayment('i')}, ${bill('i')}, ${amount('i')} FROM n`,
    `INSERT INTO transactions (id, kind, date, payee_id) ${series(c.expenses)} SELECT ${expense('i')}, 'expense', ${day('i', c.expenses)}, ${vendor('i')} FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.expenses * 2)}
      SELECT ${expense('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${rent} END, (CASE i % 2 WHEN 0 THEN -1 ELSE 1 END) * (500 + (i / 2) % 311) FROM n`,
    `INSERT INTO transactions (id, kind, date, memo) ${series(c.journals)} SELECT ${journal('i')}, 'journal', ${day('i', c.journals)}, 'Adjustment ' || i FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.journals * 3)}
      SELECT ${journal('(i / 3)')}, CASE i % 3 WHEN 0 THEN ${equity} WHEN 1 THEN ${receivable} ELSE ${services} END,
             CASE i % 3 WHEN 0 THEN -700 WHEN 1 THEN 1000 ELSE -300 END FROM n`,
  ];
}

type Call = (name: string, args?: unknown) => Promise<unknown>;

// Writes the books into the open company through the bridge, with the
// accounts they need beside the starter chart's; answers the ids used.
export async function writeBigBooks(call: Call): Promise<Ids> {
  const base = (await call('new_row_id', { table: 'payees' })) as number;
  const ids: Ids = { base, checking: base + 900, receivable: 3, payable: 5, sales: 11, services: base + 901, supplies: base + 902, rent: 18, equity: 8 };
  await call('save_together', {
    writes: [
      { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Checking', 'asset', 'bank')", params: [ids.checking] },
      { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Bench Services', 'income')", params: [ids.services] },
      { sql: "INSERT INTO accounts (id, name, type, cost_of_sales) VALUES ($1, 'Bench Supplies', 'expense', 1)", params: [ids.supplies] },
    ],
  });
  for (const sql of booksWrites(ids)) await call('save_together', { writes: [{ sql }] });
  return ids;
}
