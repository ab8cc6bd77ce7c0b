// Figures for the moving-in open-invoices import on big books: a company of
// 100,000 transactions (40,000 invoices, 40,000 deposits, 20,000 expenses,
// 1,000 customers) served by `wendrosil --serve`. An A/R Aging Detail of
// 5,000 lines for 1,000 names (half of them new customers) is read and
// imported as the page imports it, beside a bare `save_together` of the same
// rows (the payees, transactions and splits as plain INSERTs in one batch);
// then the same file again (everything already here), and a refused run that
// takes its new customers back. Prints figures only.
//   npx vitest run --config bench/vitest.config.ts bench/moving-in.run.ts
import { test } from 'vitest';
import { parseCsv } from '../src/banking';
import { addOpenDocuments, parseAgingDetail } from '../src/imports/aging';
import { loadAccounts } from '../src/ledger';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { caller, series } from './timing';

const INVOICES = 40_000;
const DEPOSITS = 40_000;
const EXPENSES = 20_000;
const CUSTOMERS = 1_000;
const LINES = 5_000;
const NAMES = 1_000;

const day = (i: string, spread: number) => `date('2021-01-01', '+' || (${i} * 1800 / ${spread}) || ' days')`;

interface Ids {
  base: number;
  checking: number;
  receivable: number;
  income: number;
  supplies: number;
  equity: number;
}

function booksWrites({ base, checking, receivable, income, supplies }: Ids): string[] {
  const customer = (i: string) => `${base} + (${i} % ${CUSTOMERS})`;
  const invoice = (i: string) => `${base} + 10000 + ${i}`;
  const deposit = (i: string) => `${base} + 100000 + ${i}`;
  const expense = (i: string) => `${base} + 200000 + ${i}`;
  const amount = (i: string) => `(1000 + (${i} % 997) * 13)`;
  return [
    `INSERT INTO payees (id, name, is_customer) ${series(CUSTOMERS)} SELECT ${base} + i, 'Customer ' || printf('%04d', i), 1 FROM n`,
    `INSERT INTO transactions (id, date, kind, payee_id, reference) ${series(INVOICES)}
      SELECT ${invoice('i')}, ${day('i', INVOICES)}, 'invoice', ${customer('i')}, 'INV-' || i FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(INVOICES * 2)}
      SELECT ${invoice('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${receivable} ELSE ${income} END, CASE i % 2 WHEN 0 THEN 1 ELSE -1 END * ${amount('(i / 2)')} FROM n`,
    `INSERT INTO transactions (id, date, kind, payee_id) ${series(DEPOSITS)} SELECT ${deposit('i')}, ${day('i', DEPOSITS)}, 'deposit', ${customer('i')} FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(DEPOSITS * 2)}
      SELECT ${deposit('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${income} END, CASE i % 2 WHEN 0 THEN 1 ELSE -1 END * ${amount('(i / 2)')} FROM n`,
    `INSERT INTO transactions (id, date, kind) ${series(EXPENSES)} SELECT ${expense('i')}, ${day('i', EXPENSES)}, 'expense' FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(EXPENSES * 2)}
      SELECT ${expense('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${supplies} END, CASE i % 2 WHEN 0 THEN -1 ELSE 1 END * ${amount('(i / 2)')} FROM n`,
  ];
}

// The report: 5,000 open lines dated before the start, for 1,000 names of
// which the first 500 are customers already in the books.
function agingReport(): string {
  const rows = ['A/R Aging Detail', 'As of December 31, 2025', 'Date,Transaction Type,Num,Customer,Due Date,Open Balance'];
  for (let k = 0; k < LINES; k++) {
    const who = k % NAMES < NAMES / 2 ? `Customer ${String(k % NAMES).padStart(4, '0')}` : `New Customer ${k % NAMES}`;
    const amount = (100 + (k % 89) * 7).toFixed(2);
    rows.push(`12/${String(1 + (k % 28)).padStart(2, '0')}/2025,Invoice,OPEN-${k},${who},01/30/2026,${amount}`);
  }
  return rows.join('\n');
}

const seconds = (ms: number) => `${(ms / 1000).toFixed(2)} s`.padStart(9);

test('5,000 aging lines into 100,000 transactions', async () => {
  const app = await startApp();
  try {
    const call = caller(app);
    const db = ((await call('current_company')) as { url: string }).url;
    const count = async (query: string) => ((await call('plugin:sql|select', { db, query, values: [] })) as { n: number }[])[0].n;
    const base = (await call('new_row_id', { table: 'payees' })) as number;
    const ids: Ids = { base, checking: base + 900_001, receivable: base + 900_002, income: base + 900_003, supplies: base + 900_004, equity: base + 900_005 };
    const setupStart = performance.now();
    await call('save_together', {
      writes: [
        { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Checking', 'asset', 'bank')", params: [ids.checking] },
        { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Receivable', 'asset', 'receivable')", params: [ids.receivable] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Bench Income', 'income')", params: [ids.income] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Bench Supplies', 'expense')", params: [ids.supplies] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Opening Balance Equity', 'equity')", params: [ids.equity] },
        // Inactive: the import carries over into Bench Receivable alone.
        { sql: "UPDATE accounts SET is_active = 0 WHERE subtype = 'receivable' AND id <> $1", params: [ids.receivable] },
      ],
    });
    for (const sql of booksWrites(ids)) await call('save_together', { writes: [{ sql }] });
    console.log(
      `\n${await count('SELECT COUNT(*) AS n FROM transactions')} transactions, ${await count('SELECT COUNT(*) AS n FROM splits')} splits, ` +
        `${await count('SELECT COUNT(*) AS n FROM payees')} payees (set up in ${((performance.now() - setupStart) / 1000).toFixed(1)} s)`,
    );

    const text = agingReport();
    let start = performance.now();
    const report = parseAgingDetail(parseCsv(text));
    const parseMs = performance.now() - start;
    pointPageAt(app);

    // A refused run (closing date after the lines): adds the 500 new
    // customers, is refused, takes them back.
    const payeesBefore = await count('SELECT COUNT(*) AS n FROM payees');
    await call('save_together', { writes: [{ sql: "INSERT INTO settings (key, value) VALUES ('closing_date', '2025-12-31')" }] });
    start = performance.now();
    const refusal = await addOpenDocuments(report, 'receivable', await loadAccounts()).catch((e: unknown) => (e as Error).message);
    const refusedMs = performance.now() - start;
    await call('save_together', { writes: [{ sql: "DELETE FROM settings WHERE key = 'closing_date'" }] });
    const payeesAfterRefusal = await count('SELECT COUNT(*) AS n FROM payees');

    start = performance.now();
    const first = await addOpenDocuments(report, 'receivable', await loadAccounts());
    const firstMs = performance.now() - start;
    start = performance.now();
    const again = await addOpenDocuments(report, 'receivable', await loadAccounts());
    const againMs = performance.now() - start;

    // The baseline: the same rows (500 payees, 5,000 transactions, 10,000
    // splits) as plain INSERTs in one save_together, ids chosen up front.
    const bareBase = base + 1_000_000;
    const writes: { sql: string; params: unknown[] }[] = [];
    for (let k = 0; k < NAMES / 2; k++) writes.push({ sql: 'INSERT INTO payees (id, name, is_customer) VALUES ($1, $2, 1)', params: [bareBase + k, `Bare Customer ${k}`] });
    report.items.forEach((item, k) => {
      const id = bareBase + 10_000 + k;
      writes.push({
        sql: "INSERT INTO transactions (id, date, due_date, kind, payee_id, reference, memo) VALUES ($1, $2, $3, 'invoice', $4, $5, $6)",
        params: [id, item.date, item.dueDate, base + (k % CUSTOMERS), `BARE-${k}`, `Carried over: ${item.type} ${item.number}`],
      });
      writes.push({ sql: 'INSERT INTO splits (transaction_id, account_id, amount) VALUES ($1, $2, $3)', params: [id, ids.receivable, item.open] });
      writes.push({ sql: 'INSERT INTO splits (transaction_id, account_id, amount) VALUES ($1, $2, $3)', params: [id, ids.equity, -item.open] });
    });
    start = performance.now();
    await call('save_together', { writes });
    const bareMs = performance.now() - start;

    console.log(`read the report (${report.items.length} lines, ${(text.length / 1024).toFixed(0)} KB)`.padEnd(60) + seconds(parseMs));
    console.log(`refused run, new customers taken back (${payeesBefore} → ${payeesAfterRefusal} payees)`.padEnd(60) + seconds(refusedMs));
    console.log(`  ${refusal}`.slice(0, 120));
    console.log(`import 5,000 lines: ${first}`.padEnd(60) + seconds(firstMs));
    console.log(`the same file again: ${again}`.padEnd(60) + seconds(againMs));
    console.log(`bare save_together of the same rows (${writes.length} writes)`.padEnd(60) + seconds(bareMs));
  } finally {
    await app.stop();
  }
}, 900_000);
