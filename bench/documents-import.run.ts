// Figures for the Invoices and bills import on big books: 100,000 invoices
// of 300 customers already in the books, served by `wendrosil --serve`, and
// a file of 20,000 rows (10,000 invoices of two lines, 1,000 of them for new
// customers, every tenth one already in the books). The file is read,
// planned against the books and brought in as the dialog does it, through
// the bridge; beside it a bare replace_transactions of the same invoices
// (built once, saved under other numbers). Prints figures only.
//   npx vitest run --config bench/vitest.config.ts bench/documents-import.run.ts
import { test } from 'vitest';
import { readCsv } from '../src/banking';
import { saveTogether } from '../src/db';
import { parseDocumentsFile, planDocuments } from '../src/imports';
import { AdditionsList, bringInDocuments, loadDocumentsContext, prepareRun } from '../src/imports/documentsRun';
import { documentTransaction } from '../src/imports/documentTransaction';
import { replaceTransactions } from '../src/ledger';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { caller, series, timed } from './timing';

const TRANSACTIONS = 100_000;
const CUSTOMERS = 300;
const FILE_INVOICES = 10_000;

// The file as another application exports it: two rows per invoice.
function invoicesFile(prefix: string): string {
  const rows = ['Invoice #,Customer,Date,Item,Description,Quantity,Rate,Amount,Taxable,Tax Rate,Tax,Total'];
  for (let i = 0; i < FILE_INVOICES; i++) {
    // Every tenth invoice is one the books already hold (same number and total).
    const number = i % 10 === 0 ? `B${i}` : `${prefix}${i}`;
    const customer = i % 10 === 1 ? `New Customer ${i % 1000}` : `Customer ${String(i % CUSTOMERS).padStart(3, '0')}`;
    const total = i % 10 === 0 ? 3000 : 4000;
    const cents = (n: number) => (n / 100).toFixed(2);
    const date = `2025-0${1 + (i % 9)}-1${i % 10}`;
    rows.push(`${number},${customer},${date},Service,Hours,2,${cents(total / 4)},${cents(total / 2)},No,,0,${cents(total)}`);
    rows.push(`${number},${customer},${date},Service,More hours,2,${cents(total / 4)},${cents(total / 2)},No,,0,${cents(total)}`);
  }
  return rows.join('\n');
}

test('Invoices and bills: 20,000 rows into 100,000 transactions', async () => {
  const app = await startApp();
  try {
    const call = caller(app);
    const base = (await call('new_row_id', { table: 'payees' })) as number;
    const income = base + 900;
    const receivable = (await call('plugin:sql|select', {
      db: ((await call('current_company')) as { url: string }).url,
      query: "SELECT id FROM accounts WHERE subtype = 'receivable' LIMIT 1",
      values: [],
    })) as { id: number }[];
    const setupStart = performance.now();
    const txn = (i: string) => `${base} + 1000 + ${i}`;
    for (const sql of [
      `INSERT INTO accounts (id, name, type) VALUES (${income}, 'Service', 'income')`,
      `INSERT INTO payees (id, name, is_customer) ${series(CUSTOMERS)} SELECT ${base} + i, 'Customer ' || printf('%03d', i), 1 FROM n`,
      `INSERT INTO transactions (id, date, kind, payee_id, reference) ${series(TRANSACTIONS)}
        SELECT ${txn('i')}, date('2020-01-01', '+' || (i % 1800) || ' days'), 'invoice', ${base} + (i % ${CUSTOMERS}), 'B' || i FROM n`,
      `INSERT INTO splits (transaction_id, account_id, amount) ${series(TRANSACTIONS * 2)}
        SELECT ${txn('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${receivable[0].id} ELSE ${income} END, CASE i % 2 WHEN 0 THEN 3000 ELSE -3000 END FROM n`,
    ])
      await call('save_together', { writes: [{ sql }] });
    console.log(`\n${TRANSACTIONS} invoices of ${CUSTOMERS} customers in the books (set up in ${((performance.now() - setupStart) / 1000).toFixed(1)} s); one run each:`);

    pointPageAt(app);
    const text = invoicesFile('F');
    let parsed = parseDocumentsFile(readCsv(text));
    await timed('read and group the 20,000 rows', () => {
      parsed = parseDocumentsFile(readCsv(text));
    }, 1);
    let context = await loadDocumentsContext('invoices');
    await timed('read the books for the plan', async () => {
      context = await loadDocumentsContext('invoices');
    }, 1);
    let plan = planDocuments(parsed.documents, context);
    await timed('plan against the books', () => {
      plan = planDocuments(parsed.documents, context);
    }, 1);
    console.log(`  ${plan.ready.length} ready, ${plan.alreadyHere} already here, ${plan.review.length} held back, ${plan.problems.length} don't add up`);
    const choices = { side: 'invoices' as const, controlId: receivable[0].id, categories: new Map([['service', income]]), taxAccountId: null, trackNames: { track1: null, track2: null } };

    // The baseline: the same invoices under other numbers, their new
    // customers written first, saved by one bare replace_transactions.
    const bareFile = planDocuments(parseDocumentsFile(readCsv(invoicesFile('X').replace(/New Customer/g, 'Bare Customer'))).documents, context);
    const additions = new AdditionsList();
    const run = await prepareRun(bareFile.ready, context, choices, additions);
    await saveTogether(additions.writes);
    const bare = bareFile.ready.map((d) => ({ ...documentTransaction(d, choices.controlId, choices.categories, null, () => ({})), payeeId: run.payeeOf(d) }));
    const bareMs = await timed(`bare replace_transactions: ${bare.length} invoices`, () => replaceTransactions([], bare), 1);

    await timed(`bring in: ${plan.ready.length} invoices, new customers`, () => bringInDocuments(plan.ready, context, choices, async () => 0), 1, {
      label: 'bare',
      ms: bareMs,
    });
  } finally {
    await app.stop();
  }
}, 1_800_000);
