// The statements of the million-transaction company through the
// application's path: `wendrosil --serve` on the home the million benchmark
// prepared (its company reopens as the last one used), each report loaded as
// its page loads it, beside the same bounds' GROUP BY of the splits run bare
// on the file through the SQLite C API (wendrosil_bench_sql) in this run.
// Started by wendrosil_bench_million, which sets WENDROSIL_BENCH_MILLION_HOME;
// skipped without it.
import { test } from 'vitest';
import { DEFAULT_REPORT_CUSTOMIZATION } from '../src/ui/statements/reportColumns';
import { loadBalanceSheet, loadProfitLoss, loadTrialBalance, type Basis } from '../src/reports';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { barePage, bareRuns, caller, timed } from './timing';

const HOME = process.env.WENDROSIL_BENCH_MILLION_HOME;
const RUNS = 3;
// The company's books run from 2015 to the end of 2024.
const YEAR = { from: '2024-01-01', to: '2024-12-31' };

const aggregate = (bounds: string) =>
  `SELECT s.account_id, SUM(s.amount) AS balance FROM splits s JOIN transactions t ON t.id = s.transaction_id
    WHERE ${bounds} GROUP BY s.account_id`;

test.skipIf(!HOME)('statements of the million-transaction company', async () => {
  const app = await startApp([], HOME);
  try {
    const call = caller(app);
    const company = (await call('current_company')) as { path: string } | null;
    if (!company?.path) throw new Error('the million company did not reopen');
    pointPageAt(app);
    const bare = (label: string, sql: string, params: unknown[]) => {
      const [ms] = bareRuns(app, company.path, [{ name: label, sql, params }], RUNS);
      return ms;
    };
    const yearBare = bare('year', aggregate('t.date >= $1 AND t.date <= $2'), [YEAR.from, YEAR.to]);
    const asOfBare = bare('as of', aggregate('t.date <= $1'), [YEAR.to]);
    let monthsBare = 0;
    for (let m = 1; m <= 12; m++) {
      const from = `2024-${String(m).padStart(2, '0')}-01`;
      monthsBare += bare(from, aggregate('t.date >= $1 AND t.date <= $2'), [from, new Date(Date.UTC(2024, m, 0)).toISOString().slice(0, 10)]);
    }
    const options = { ...DEFAULT_REPORT_CUSTOMIZATION };
    const reports: [string, number, (basis: Basis) => Promise<unknown>][] = [
      ['P&L for 2024', yearBare, (basis) => loadProfitLoss(YEAR.from, YEAR.to, options, basis, 1, {})],
      // The balance sheet sums the splits to the day, and from the year's
      // start to the day for the year's earnings: both aggregates.
      ['Balance sheet at 2024-12-31', asOfBare + yearBare, (basis) => loadBalanceSheet(YEAR.to, options, basis, 1)],
      ['Trial balance at 2024-12-31', asOfBare, (basis) => loadTrialBalance(YEAR.to, basis, false)],
      ['P&L for 2024 by month', monthsBare, (basis) => loadProfitLoss(YEAR.from, YEAR.to, { ...options, columnsBy: 'month' }, basis, 1, {})],
    ];
    console.log(`\nstatements through the application (median of ${RUNS}):`);
    const lines = ['', 'report                          accrual    cash    bare   accrual/bare  cash/accrual'];
    for (const [name, floor, run] of reports) {
      const own = await barePage(app, company.path, `  bare: the page's own SQL, ${name}, accrual`, () => run('accrual'), RUNS);
      const accrual = await timed(`  ${name}, accrual`, () => run('accrual'), RUNS, { label: 'bare GROUP BY', ms: floor }, { label: 'its SQL bare', ms: own });
      const ownCash = await barePage(app, company.path, `  bare: the page's own SQL, ${name}, cash`, () => run('cash'), RUNS);
      const cash = await timed(`  ${name}, cash`, () => run('cash'), RUNS, { label: 'accrual', ms: accrual }, { label: 'its SQL bare', ms: ownCash });
      lines.push(
        `${name.padEnd(30)}${accrual.toFixed(1).padStart(8)}${cash.toFixed(1).padStart(8)}${floor.toFixed(1).padStart(8)}` +
          `${(accrual / floor).toFixed(2).padStart(14)}x${(cash / accrual).toFixed(2).padStart(13)}x`,
      );
    }
    console.log(lines.join('\n'));
  } finally {
    await app.stop({ keepHome: true });
  }
}, 3_600_000);
