// Figures for the For review tab on big books: 100,000 transactions in one
// bank account over five years (half of them already tied to a bank line),
// 300 payees, open invoices and bills, served by `wendrosil --serve`. Then
// 1,000 and 10,000 waiting lines, dated over the last months, half of them
// copies of transactions in the books: the review is read and worked out as
// the tab does it, through the bridge, beside the tab's own SQL and a plain
// SELECT of the waiting lines, both run bare on the file through the SQLite C
// API; then the 10k/1k ratios. Prints figures only.
//   npx vitest run --config bench/vitest.config.ts bench/bank-review.run.ts
import { test } from 'vitest';
import { loadReviewData, reviewLines } from '../src/banking';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { bareReader, besidePageSql, caller, series, timed } from './timing';

const TRANSACTIONS = 100_000;
const PAYEES = 300;
const DOCUMENTS = 2_000;
const RUNS = 3;

const day = (i: string) => `date('2021-01-01', '+' || (${i} * 1826 / ${TRANSACTIONS}) || ' days')`;
const amount = (i: string) => `(1000 + (${i} % 997) * 13)`;
const word = (i: string) => `CASE ${i} % 5 WHEN 0 THEN 'SUPPLY' WHEN 1 THEN 'FUEL' WHEN 2 THEN 'CAFE' WHEN 3 THEN 'RENT' ELSE 'PAYROLL' END`;

interface Ids {
  base: number;
  checking: number;
  supplies: number;
  income: number;
  receivable: number;
  payable: number;
}

// The books written set by set, a statement per table, so setting up takes
// seconds rather than 100,000 saves. Even transactions are deposits, odd ones
// expenses; the first half have their bank line, added.
function booksWrites(ids: Ids) {
  const { base, checking, supplies, income, receivable, payable } = ids;
  const payee = (i: string) => `${base} + (${i} % ${PAYEES})`;
  const txn = (i: string) => `${base} + 1000 + ${i}`;
  const signed = (i: string) => `CASE ${i} % 2 WHEN 0 THEN 1 ELSE -1 END * ${amount(i)}`;
  const documentTxn = (i: string) => `${base} + 200000 + ${i}`;
  return [
    `INSERT INTO payees (id, name, is_vendor, is_customer) ${series(PAYEES)}
      SELECT ${base} + i, ${word('i')} || ' PAYEE ' || printf('%03d', i), i % 2, 1 - i % 2 FROM n`,
    `INSERT INTO transactions (id, date, kind, payee_id, reference) ${series(TRANSACTIONS)}
      SELECT ${txn('i')}, ${day('i')}, CASE i % 2 WHEN 0 THEN 'deposit' ELSE 'expense' END, ${payee('i')}, printf('%d', 10000 + i) FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(TRANSACTIONS * 2)}
      SELECT ${txn('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE CASE (i / 2) % 2 WHEN 0 THEN ${income} ELSE ${supplies} END END,
        CASE i % 2 WHEN 0 THEN 1 ELSE -1 END * ${signed('(i / 2)')} FROM n`,
    `INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, status, transaction_id) ${series(TRANSACTIONS / 2)}
      SELECT ${base} + 400000 + i, ${checking}, 'csv:done' || i, ${day('i')}, ${signed('i')}, ${word('i')} || ' ' || (i % ${PAYEES}), 'added', ${txn('i')} FROM n`,
    `INSERT INTO transactions (id, date, kind, payee_id, reference) ${series(DOCUMENTS)}
      SELECT ${documentTxn('i')}, ${day(`(${TRANSACTIONS} - 1 - i)`)}, CASE i % 2 WHEN 0 THEN 'invoice' ELSE 'bill' END, ${payee('i')}, printf('D%d', i) FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(DOCUMENTS * 2)}
      SELECT ${documentTxn('(i / 2)')},
        CASE WHEN (i / 2) % 2 = 0 THEN CASE i % 2 WHEN 0 THEN ${receivable} ELSE ${income} END ELSE CASE i % 2 WHEN 0 THEN ${payable} ELSE ${supplies} END END,
        CASE WHEN (i / 2) % 2 = i % 2 THEN 1 ELSE -1 END * ${amount('(i / 2)')} FROM n`,
  ];
}

// `count` waiting lines over the last ~90 days of the books: every other one
// a copy of a transaction not yet tied to a line (a match candidate), the
// rest new money in and out with a payee's word in the description.
function waitingLines(ids: Ids, count: number, offset: number) {
  const { base, checking } = ids;
  const last = TRANSACTIONS - 1;
  const source = (i: string) => `(${last} - (${i} / 2) * ${Math.max(1, Math.floor(10_000 / count))})`;
  return `INSERT INTO bank_lines (id, account_id, external_id, date, amount, description) ${series(count)}
    SELECT ${base} + 500000 + ${offset} + i, ${checking}, 'csv:wait' || (${offset} + i),
      CASE i % 2 WHEN 0 THEN ${day(source('i'))} ELSE date(${day(String(last))}, '-' || (i % 90) || ' days') END,
      CASE i % 2 WHEN 0 THEN CASE ${source('i')} % 2 WHEN 0 THEN 1 ELSE -1 END * ${amount(source('i'))} ELSE (i % 2000) * 7 - 7000 END,
      ${word('i')} || ' PAYEE ' || printf('%03d', i % ${PAYEES}) || ' #' || i FROM n`;
}

test('For review on 100,000 transactions', async () => {
  const app = await startApp();
  try {
    const call = caller(app);
    const { path } = (await call('current_company')) as { path: string };
    const base = (await call('new_row_id', { table: 'payees' })) as number;
    const ids: Ids = { base, checking: base + 900, supplies: base + 901, income: base + 902, receivable: base + 903, payable: base + 904 };
    const setupStart = performance.now();
    await call('save_together', {
      writes: [
        { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Checking', 'asset', 'bank')", params: [ids.checking] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Bench Supplies', 'expense')", params: [ids.supplies] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Bench Income', 'income')", params: [ids.income] },
        { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Receivable', 'asset', 'receivable')", params: [ids.receivable] },
        { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Payable', 'liability', 'payable')", params: [ids.payable] },
      ],
    });
    for (const sql of booksWrites(ids)) await call('save_together', { writes: [{ sql }] });
    console.log(`\n${TRANSACTIONS} transactions in the account, ${TRANSACTIONS / 2} with their bank line (set up in ${((performance.now() - setupStart) / 1000).toFixed(1)} s); median of ${RUNS} runs:`);

    pointPageAt(app);
    const figures: Record<number, number> = {};
    let offset = 0;
    for (const count of [1_000, 10_000]) {
      await call('save_together', { writes: [{ sql: "DELETE FROM bank_lines WHERE status = 'new'" }, { sql: waitingLines(ids, count, offset) }] });
      offset += count;
      const bare = bareReader(app, path, RUNS)(`bare: ${count} waiting lines`, "SELECT * FROM bank_lines WHERE account_id = $1 AND status = 'new'", [ids.checking]);
      let shown = 0;
      figures[count] = await besidePageSql(app, path, RUNS)(`For review: ${count} lines (read and worked out)`, async () => {
        shown = reviewLines(await loadReviewData(ids.checking)).length;
      }, { label: 'bare SELECT of the lines', ms: bare });
      if (shown !== count) throw new Error(`For review showed ${shown} lines of ${count}`);
      const data = await loadReviewData(ids.checking);
      await timed(`  of which worked out in the page`, () => reviewLines(data), RUNS, { label: 'the whole review', ms: figures[count] });
    }
    console.log(`For review 10k/1k ratio: ${(figures[10_000] / figures[1_000]).toFixed(1)}`);
  } finally {
    await app.stop();
  }
}, 900_000);
