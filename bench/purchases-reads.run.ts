// Figures for the purchases reads on big books: 100,000 transactions (60,000
// checks and card-free expenses, 20,000 bills, 15,000 bill payments, 5,000
// deposits) in a company file served by `wendrosil --serve`. Each read runs
// as the page runs it, through the bridge, beside the page's own SQL and a
// plain SELECT of the same rows, both run bare on the file through the SQLite
// C API (wendrosil_bench_sql); then a 10,000-payment ACH file is built.
// Prints figures only.
//   npx vitest run --config bench/vitest.config.ts bench/purchases-reads.run.ts
import { test } from 'vitest';
import {
  achEntryFor,
  achWaiting,
  alreadyEnteredCandidates,
  buildAchFile,
  checksForPrinting,
  checksWaiting,
  expensesBetween,
  nextCheckNumberFor,
  openBillsToPay,
  scheduledPayments,
  type AchFileInput,
} from '../src/purchases';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { bareReader, besidePageSql, caller, series, timed } from './timing';

const EXPENSES = 60_000;
const BILLS = 20_000;
const PAYMENTS = 15_000;
const DEPOSITS = 5_000;
const QUEUED = 500;
const VENDORS = 200;
const ACH_PAYMENTS = 10_000;
const RUNS = 5;

const day = (i: string, spread: number) => `date('2021-01-01', '+' || (${i} * 1826 / ${spread}) || ' days')`;

interface Ids {
  base: number;
  checking: number;
  supplies: number;
  payable: number;
  income: number;
}

// The books written set by set: a few statements that each make every row of
// a table, so that setting up takes seconds rather than 100,000 saves.
function booksWrites(ids: Ids) {
  const { base, checking, supplies, payable, income } = ids;
  const vendor = (i: string) => `${base} + (${i} % ${VENDORS})`;
  const expense = (i: string) => `${base} + 1000 + ${i}`;
  const bill = (i: string) => `${base} + 100000 + ${i}`;
  const payment = (i: string) => `${base} + 200000 + ${i}`;
  const deposit = (i: string) => `${base} + 300000 + ${i}`;
  const amount = (i: string) => `(1000 + (${i} % 997) * 13)`;
  return [
    `INSERT INTO payees (id, name, is_vendor, bank_routing, bank_account, bank_type) ${series(VENDORS)}
      SELECT ${base} + i, 'Vendor ' || printf('%03d', i), 1, '021000021', printf('%08d', 10000 + i), 'checking' FROM n`,
    `INSERT INTO transactions (id, date, kind, payee_id, reference) ${series(EXPENSES)}
      SELECT ${expense('i')}, ${day('i', EXPENSES)}, 'expense', ${vendor('i')},
        CASE WHEN i >= ${EXPENSES - QUEUED} THEN NULL ELSE printf('%d', 10000 + i) END FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount, memo) ${series(EXPENSES * 2)}
      SELECT ${expense('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${supplies} END,
        CASE i % 2 WHEN 0 THEN -1 ELSE 1 END * ${amount('(i / 2)')}, CASE i % 2 WHEN 1 THEN 'Supplies' END FROM n`,
    `INSERT INTO checks_to_print (transaction_id) ${series(QUEUED)} SELECT ${expense(`(${EXPENSES - QUEUED} + i)`)} FROM n`,
    `INSERT INTO transactions (id, date, due_date, kind, payee_id, reference) ${series(BILLS)}
      SELECT ${bill('i')}, ${day('i', BILLS)}, date(${day('i', BILLS)}, '+30 days'), 'bill', ${vendor('i')}, 'B-' || i FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(BILLS * 2)}
      SELECT ${bill('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${payable} ELSE ${supplies} END,
        CASE i % 2 WHEN 0 THEN -1 ELSE 1 END * ${amount('(i / 2)')} FROM n`,
    `INSERT INTO transactions (id, date, kind, payee_id, reference) ${series(PAYMENTS)}
      SELECT ${payment('i')}, date(${day('i', BILLS)}, '+20 days'), 'bill_payment', ${vendor('i')}, CASE WHEN i < ${ACH_PAYMENTS} THEN 'ACH' END FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(PAYMENTS * 2)}
      SELECT ${payment('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${payable} END,
        CASE i % 2 WHEN 0 THEN -1 ELSE 1 END * ${amount('(i / 2)')} FROM n`,
    `INSERT INTO payment_applications (payment_id, invoice_id, amount) ${series(PAYMENTS)} SELECT ${payment('i')}, ${bill('i')}, ${amount('i')} FROM n`,
    `INSERT INTO ach_payments (payment_id) ${series(ACH_PAYMENTS)} SELECT ${payment('i')} FROM n`,
    `INSERT INTO transactions (id, date, kind) ${series(DEPOSITS)} SELECT ${deposit('i')}, ${day('i', DEPOSITS)}, 'deposit' FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(DEPOSITS * 2)}
      SELECT ${deposit('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${income} END, CASE i % 2 WHEN 0 THEN 1 ELSE -1 END * 50000 FROM n`,
  ];
}


test('purchases reads on 100,000 transactions', async () => {
  const app = await startApp();
  try {
    const call = caller(app);
    const { url: db, path } = (await call('current_company')) as { url: string; path: string };
    const base = (await call('new_row_id', { table: 'payees' })) as number;
    const ids: Ids = { base, checking: base + 900, supplies: base + 901, payable: base + 902, income: base + 903 };
    const setupStart = performance.now();
    await call('save_together', {
      writes: [
        { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Checking', 'asset', 'bank')", params: [ids.checking] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Bench Supplies', 'expense')", params: [ids.supplies] },
        { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Payable', 'liability', 'payable')", params: [ids.payable] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Bench Income', 'income')", params: [ids.income] },
      ],
    });
    for (const sql of booksWrites(ids)) await call('save_together', { writes: [{ sql }] });
    const [counted] = (await call('plugin:sql|select', { db, query: 'SELECT COUNT(*) AS transactions, (SELECT COUNT(*) FROM splits) AS splits FROM transactions', values: [] })) as {
      transactions: number;
      splits: number;
    }[];
    console.log(`\n${counted.transactions} transactions, ${counted.splits} splits (set up in ${((performance.now() - setupStart) / 1000).toFixed(1)} s); median of ${RUNS} runs:`);

    pointPageAt(app);
    const read = bareReader(app, path, RUNS);
    const bare = (label: string, query: string, values: unknown[] = []) => ({ label: 'bare SELECT', ms: read(label, query, values) });
    const time = besidePageSql(app, path, RUNS);
    const accountSplits = bare("bare: the account's money-out splits", 'SELECT transaction_id FROM splits WHERE account_id = $1 AND amount < 0', [ids.checking]);
    await time('next check number', () => nextCheckNumberFor(ids.checking), accountSplits);

    const queueRows = bare('bare: queued transactions', 'SELECT t.id, t.date, t.reference FROM checks_to_print q JOIN transactions t ON t.id = q.transaction_id');
    await time('Print checks: the queue (500 checks)', () => checksWaiting(), queueRows);
    const queue = await checksWaiting();
    await time('Print checks: 100 checks with stubs', () => checksForPrinting(queue.slice(0, 100).map((c) => c.id)), queueRows);

    const billRows = bare('bare: every bill', "SELECT id, payee_id, reference, date FROM transactions WHERE kind = 'bill'");
    await time('already-entered candidates (one vendor of 20,000 bills)', () => alreadyEnteredCandidates({ kind: 'bill', payeeId: ids.base + 1, reference: 'B-1', date: '2024-06-01', total: null, id: null }), billRows);
    await time('Pay bills: open bills and plans', () => Promise.all([openBillsToPay(null, null), scheduledPayments()]), billRows);

    const yearRows = bare("bare: a year's expenses", "SELECT id, date, reference FROM transactions WHERE kind = 'expense' AND date >= $1 AND date <= $2", ['2024-01-01', '2024-12-31']);
    await time('Expenses page: a year', () => expensesBetween('2024-01-01', '2024-12-31'), yearRows);

    const markRows = bare('bare: ACH marks waiting', 'SELECT payment_id FROM ach_payments WHERE batch_id IS NULL');
    await time('ACH payments waiting (10,000)', () => achWaiting(), markRows);
    const waiting = await achWaiting();
    const input: AchFileInput = {
      origin: { bankName: 'First Bank', bankRouting: '011000015', companyId: '1234567890', immediateOrigin: '1234567890', companyName: 'BENCH LLC', balanced: true, offsetAccount: '99887766', offsetType: 'checking' },
      description: 'VENDOR PAY',
      effectiveDate: '2025-04-14',
      createdAt: new Date(),
      fileIdModifier: 'A',
      entries: waiting.map(achEntryFor),
    };
    // Built in the page, no SQL: the baseline is the same file of half the
    // payments, so the ratio is its growth.
    const once = await timed(`build the ACH file (${input.entries.length} payments)`, () => buildAchFile(input), RUNS);
    const twice = { ...input, entries: [...input.entries, ...input.entries] };
    await timed(`build the ACH file (${twice.entries.length} payments)`, () => buildAchFile(twice), RUNS, { label: 'half the payments', ms: once });
  } finally {
    await app.stop();
  }
}, 900_000);
