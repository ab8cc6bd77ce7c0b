// Figures for Home on big books: the company of the report benchmark
// (100,000 transactions, about 250,000 splits, thousands of open invoices
// and bills) with bill payments planned for the coming week, served by
// `wendrosil --serve`. Home's whole load runs as the page runs it, through
// the bridge, and is printed beside the one report totals query it makes
// (this month so far and the comparison period, summed by account). Prints
// figures only.
//   npx vitest run --config bench/vitest.config.ts bench/home.run.ts
import { test } from 'vitest';
import { loadHome, openDocuments } from '../src/home/loadHome';
import { setupProgress } from '../src/home/setup';
import { runDueRecurring } from '../src/ledger';
import { payrollLiabilities } from '../src/payroll';
import { scheduledPayments } from '../src/purchases';
import { unbilledTime } from '../src/sales';
import { monthToDate } from '../src/home/figures';
import { datasetTotals, materialCostDrift, monthEndInventoryAccounts, monthlyBankFlows, subtypeBalances } from '../src/reports';
import { settleChangedDocuments } from '../src/reports/reportData';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { SCALE, writeBigBooks } from './bigBooks';
import { besidePageSql, caller, timed } from './timing';

const RUNS = 5;
// The books run to the end of 2025: Home is loaded as of a day in their last month.
const TODAY = '2025-12-15';

test(`Home on ${(100_000 * SCALE).toLocaleString('en-US')} transactions`, async () => {
  const app = await startApp();
  try {
    const call = caller(app);
    const company = (await call('current_company')) as { url: string; path: string };
    const select = async (sql: string) => (await call('plugin:sql|select', { db: company.url, query: sql, values: [] })) as Record<string, unknown>[];
    const setupStart = performance.now();
    const ids = await writeBigBooks(call);
    // Two hundred bill payments planned over the coming week.
    await call('save_together', {
      writes: [
        {
          sql: `INSERT INTO scheduled_payments (id, bill_id, pay_from_account_id, pay_date, amount)
                SELECT t.id + 5000000000, t.id, ${ids.checking}, date('${TODAY}', '+' || (t.id % 7) || ' days'), 1000
                  FROM transactions t WHERE t.kind = 'bill' ORDER BY t.date DESC LIMIT 200`,
        },
      ],
    });
    const [counted] = (await select(
      `SELECT (SELECT COUNT(*) FROM transactions) AS transactions, (SELECT COUNT(*) FROM splits) AS splits,
              (SELECT COUNT(*) FROM (SELECT t.id FROM transactions t WHERE t.kind IN ('invoice', 'bill')
                 AND (SELECT SUM(ABS(s.amount)) FROM splits s JOIN accounts a ON a.id = s.account_id WHERE s.transaction_id = t.id AND a.subtype IN ('receivable', 'payable'))
                   > COALESCE((SELECT SUM(p.amount) FROM payment_applications p WHERE p.invoice_id = t.id), 0))) AS open`,
    )) as { transactions: number; splits: number; open: number }[];
    console.log(
      `\n${counted.transactions} transactions, ${counted.splits} splits, ${counted.open} open invoices and bills (set up in ${((performance.now() - setupStart) / 1000).toFixed(1)} s); median of ${RUNS} runs, as of ${TODAY}:`,
    );
    pointPageAt(app);
    // Every document's cash-basis rows written, as the first cash reading
    // has them written: the figures are those of the loads after it.
    await settleChangedDocuments();
    const mtd = monthToDate(TODAY);
    const periods = [
      { from: mtd.from, to: mtd.to },
      { from: mtd.previousFrom, to: mtd.previousTo },
    ];
    const lines = ['', 'basis      Home load   totals query alone   load/totals'];
    for (const basis of ['accrual', 'cash'] as const) {
      const totals = await timed(`Report totals query (month so far and last month), ${basis}`, () => datasetTotals(periods, basis), RUNS);
      const home = await besidePageSql(app, company.path, RUNS)(`Home load, ${basis}`, () => loadHome(basis, TODAY), { label: 'totals query alone', ms: totals });
      lines.push(`${basis.padEnd(9)}${home.toFixed(1).padStart(10)}${totals.toFixed(1).padStart(21)}${(home / totals).toFixed(1).padStart(13)}x`);
    }
    console.log(lines.join('\n'));
    // What the load's parts take one at a time (the load runs them at once).
    console.log('\nthe parts of the load, each alone:');
    const parts: [string, () => Promise<unknown>][] = [
      ['due recurring transactions', () => runDueRecurring(TODAY)],
      ['open invoices and bills (one pass)', openDocuments],
      ['balances by kind of account', subtypeBalances],
      ['bank money by month, 12 months', () => monthlyBankFlows('2025-01-01', TODAY)],
      ['month-end inventory accounts', monthEndInventoryAccounts],
      ['material cost drift, 3 months', () => materialCostDrift(TODAY, 'accrual', 3)],
      ['scheduled bill payments', scheduledPayments],
      ['payroll liabilities', payrollLiabilities],
      ['unbilled time', unbilledTime],
      ['set-up progress', setupProgress],
    ];
    for (const [label, run] of parts) await besidePageSql(app, company.path, RUNS)(`  ${label}`, run);
  } finally {
    await app.stop();
  }
}, 1_800_000 * SCALE);
