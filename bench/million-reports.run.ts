// The statements of the million-transaction company through the
// application's path: `wendrosil --serve` on the home the million benchmark
// prepared (its company reopens as the last one used), each report loaded as
// its page loads it, beside the same bounds' GROUP BY of the splits run bare
// on the file through the SQLite C API (wendrosil_bench_sql) in this run.
// Then, when asked for, hledger on the same books (the journal
// wendrosil_bench_million wrote, WENDROSIL_BENCH_MILLION_JOURNAL): one
// `balance` run per report with the same bounds, its total for every account
// of the report checked equal to ours, timed beside our accrual figure. One
// run each, not a median: each takes minutes on these books.
// Started by wendrosil_bench_million, which sets WENDROSIL_BENCH_MILLION_HOME;
// skipped without it.
import { expect, test } from 'vitest';
import { DEFAULT_REPORT_CUSTOMIZATION } from '../src/ui/statements/reportColumns';
import { accountTotals, loadBalanceSheet, loadProfitLoss, loadTrialBalance, type Basis } from '../src/reports';
import { settleChangedDocuments } from '../src/reports/reportData';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { checkTotals, hledgerTotals } from './hledger';
import { barePage, bareRuns, caller, printFigure, timed } from './timing';

const HOME = process.env.WENDROSIL_BENCH_MILLION_HOME;
const JOURNAL = process.env.WENDROSIL_BENCH_MILLION_JOURNAL;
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
    // Every document's cash-basis rows written, as the first cash reading
    // has them written: the figures are those of the readings after it, and
    // the bare runs read the same rows.
    await settleChangedDocuments();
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
    const monthEnds: [string, string][] = Array.from({ length: 12 }, (_, m) => [
      `2024-${String(m + 1).padStart(2, '0')}-01`,
      new Date(Date.UTC(2024, m + 1, 0)).toISOString().slice(0, 10),
    ]);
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
    const accrualMs: Record<string, number> = {};
    for (const [name, floor, run] of reports) {
      const own = await barePage(app, company.path, `  bare: the page's own SQL, ${name}, accrual`, () => run('accrual'), RUNS);
      const accrual = await timed(`  ${name}, accrual`, () => run('accrual'), RUNS, { label: 'bare GROUP BY', ms: floor }, { label: 'its SQL bare', ms: own });
      const ownCash = await barePage(app, company.path, `  bare: the page's own SQL, ${name}, cash`, () => run('cash'), RUNS);
      const cash = await timed(`  ${name}, cash`, () => run('cash'), RUNS, { label: 'accrual', ms: accrual }, { label: 'its SQL bare', ms: ownCash });
      accrualMs[name] = accrual;
      lines.push(
        `${name.padEnd(30)}${accrual.toFixed(1).padStart(8)}${cash.toFixed(1).padStart(8)}${floor.toFixed(1).padStart(8)}` +
          `${(accrual / floor).toFixed(2).padStart(14)}x${(cash / accrual).toFixed(2).padStart(13)}x`,
      );
    }
    console.log(lines.join('\n'));
    if (JOURNAL) {
      const accounts = (await accountTotals(YEAR.to, null, 'accrual')).map((a) => ({ id: a.id, type: a.type }));
      const typed = (types: string[]) => accounts.filter((a) => types.includes(a.type));
      const end = '2025-01-01';
      const ledger: [string, { id: number }[], string[], [string | null, string][]][] = [
        ['P&L for 2024', typed(['income', 'expense']), ['-b', YEAR.from, '-e', end, 'type:RX'], [[YEAR.from, YEAR.to]]],
        ['Balance sheet at 2024-12-31', typed(['asset', 'liability', 'equity']), ['-e', end, 'type:ALE'], [[null, YEAR.to]]],
        ['Trial balance at 2024-12-31', accounts, ['-e', end], [[null, YEAR.to]]],
        ['P&L for 2024 by month', typed(['income', 'expense']), ['-M', '-b', YEAR.from, '-e', end, 'type:RX'], monthEnds],
      ];
      console.log('\nhledger on the same books, one run each:');
      const figures = ['', 'report                          accrual     hledger   hledger/accrual'];
      for (const [name, ours, args, periods] of ledger) {
        const theirs = hledgerTotals(['-f', JOURNAL, 'balance', ...args]);
        const compared = await checkTotals(name, ours, theirs.totals, periods, (actual, expected, what) => expect(actual, what).toEqual(expected));
        printFigure(`  hledger balance ${args.join(' ')} (${compared} accounts' totals equal ours)`, theirs.ms, { label: 'our accrual', ms: accrualMs[name] });
        figures.push(`${name.padEnd(30)}${accrualMs[name].toFixed(1).padStart(8)}${theirs.ms.toFixed(0).padStart(12)}${(theirs.ms / accrualMs[name]).toFixed(0).padStart(17)}x`);
      }
      console.log(figures.join('\n'));
    }
  } finally {
    await app.stop({ keepHome: true });
  }
}, 3_600_000);
