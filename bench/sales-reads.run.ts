// Figures for the sales reads on big books: 100,000 invoices, each with a
// taxable line and a sales-tax line under one of two rates, spread over five
// years, in a company file served by `wendrosil --serve`. Each read runs as
// the page runs it, through the bridge, beside the page's own SQL and a plain
// SELECT of the same rows, both run bare on the file through the SQLite C API
// (wendrosil_bench_sql). Prints figures only.
//   npx vitest run --config bench/vitest.config.ts bench/sales-reads.run.ts
import { test } from 'vitest';
import {
  ACCRUAL_LEDGER_LINES,
  buildReturns,
  filingSettings,
  invoiceNumbers,
  loadInvoices,
  loadTaxRates,
  nextInvoiceNumber,
  salesTaxPaymentRows,
  taxActivityRows,
} from '../src/sales';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { bareReader, besidePageSql, caller, series } from './timing';

const INVOICES = 100_000;
const CUSTOMERS = 500;
const RUNS = 5;
const RECEIVABLE = 3;
const TAX_PAYABLE = 7;
const SALES = 11;

const day = (i: string) => `date('2021-01-01', '+' || (${i} * 1826 / ${INVOICES}) || ' days')`;

function booksWrites(base: number, rates: [number, number]) {
  const invoice = (i: string) => `${base} + 1000 + ${i}`;
  const line = (i: string) => `(1000 + (${i} % 997) * 13)`;
  const ppm = (i: string) => `CASE ${i} % 2 WHEN 0 THEN 72500 ELSE 82500 END`;
  const tax = (i: string) => `CAST(ROUND(${line(i)} * ${ppm(i)} / 1000000.0) AS INTEGER)`;
  return [
    `INSERT INTO payees (id, name, is_customer) ${series(CUSTOMERS)} SELECT ${base} + i, 'Customer ' || printf('%03d', i), 1 FROM n`,
    `INSERT INTO transactions (id, date, due_date, kind, payee_id, reference) ${series(INVOICES)}
      SELECT ${invoice('i')}, ${day('i')}, date(${day('i')}, '+30 days'), 'invoice', ${base} + (i % ${CUSTOMERS}), printf('%d', 1001 + i) FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount, quantity, unit_price, taxable, tax_rate_id, memo) ${series(INVOICES * 3)}
      SELECT ${invoice('(i / 3)')},
        CASE i % 3 WHEN 0 THEN ${RECEIVABLE} WHEN 1 THEN ${SALES} ELSE ${TAX_PAYABLE} END,
        CASE i % 3 WHEN 0 THEN ${line('(i / 3)')} + ${tax('(i / 3)')} WHEN 1 THEN -${line('(i / 3)')} ELSE -${tax('(i / 3)')} END,
        CASE i % 3 WHEN 1 THEN 1 END, CASE i % 3 WHEN 1 THEN ${line('(i / 3)')} END,
        CASE i % 3 WHEN 1 THEN 1 ELSE 0 END,
        CASE i % 3 WHEN 2 THEN CASE (i / 3) % 2 WHEN 0 THEN ${rates[0]} ELSE ${rates[1]} END END,
        CASE i % 3 WHEN 1 THEN 'Work' WHEN 2 THEN 'Sales tax' END FROM n`,
  ];
}


test('sales reads on 100,000 invoices', async () => {
  const app = await startApp();
  try {
    const call = caller(app);
    const { url: db, path } = (await call('current_company')) as { url: string; path: string };
    const base = (await call('new_row_id', { table: 'payees' })) as number;
    const rates: [number, number] = [base + 900, base + 901];
    const setupStart = performance.now();
    await call('save_together', {
      writes: [
        { sql: "INSERT INTO tax_rates (id, name, rate_ppm, account_id, is_active) VALUES ($1, 'State', 72500, $2, 1)", params: [rates[0], TAX_PAYABLE] },
        { sql: "INSERT INTO tax_rates (id, name, rate_ppm, account_id, is_active) VALUES ($1, 'City', 82500, $2, 1)", params: [rates[1], TAX_PAYABLE] },
      ],
    });
    for (const sql of booksWrites(base, rates)) await call('save_together', { writes: [{ sql }] });
    const [counted] = (await call('plugin:sql|select', {
      db,
      query: "SELECT COUNT(*) AS invoices, (SELECT COUNT(*) FROM splits) AS splits FROM transactions WHERE kind = 'invoice'",
      values: [],
    })) as { invoices: number; splits: number }[];
    console.log(`\n${counted.invoices} invoices, ${counted.splits} splits (set up in ${((performance.now() - setupStart) / 1000).toFixed(1)} s); median of ${RUNS} runs:`);

    pointPageAt(app);
    const read = bareReader(app, path, RUNS);
    const bare = (label: string, query: string) => ({ label: 'bare SELECT', ms: read(label, query) });
    const time = besidePageSql(app, path, RUNS);

    const references = bare('bare: every invoice reference', "SELECT reference FROM transactions WHERE kind IN ('invoice', 'credit_memo')");
    await time('invoice form: next number and tax rates', async () => {
      const [numbers] = await Promise.all([invoiceNumbers(), loadTaxRates()]);
      return nextInvoiceNumber(numbers);
    }, references);

    const invoiceRows = bare(
      'bare: every invoice with its receivable line',
      `SELECT t.id, t.reference, t.date, t.due_date, s.amount FROM transactions t
              JOIN splits s ON s.transaction_id = t.id AND s.account_id = ${RECEIVABLE} WHERE t.kind = 'invoice'`,
    );
    await time('invoice list: every invoice, total and paid', () => loadInvoices(), invoiceRows);

    const taxSplits = bare('bare: every taxed or taxable split', 'SELECT transaction_id, amount, tax_rate_id FROM splits WHERE tax_rate_id IS NOT NULL OR taxable = 1');
    const settings = filingSettings({ sales_tax_frequency: 'monthly' });
    let periods = 0;
    await time('returns: activity rows and monthly periods', async () => {
      const [activity, payments] = await Promise.all([taxActivityRows(ACCRUAL_LEDGER_LINES), salesTaxPaymentRows()]);
      periods = buildReturns(settings, activity, payments, '2026-12-31').length;
    }, taxSplits);
    console.log(`(${periods} monthly periods)`);
  } finally {
    await app.stop();
  }
});
