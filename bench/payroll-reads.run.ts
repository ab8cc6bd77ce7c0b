// Figures for the payroll reads on a big payroll: 100 employees paid weekly
// for five years (26,000 paychecks, 260,000 stub lines) in a company file
// served by `wendrosil --serve`. Each page's data functions run as the page
// runs them, through the bridge, and are timed beside the page's own SQL and
// a plain aggregate over the same stub lines, both run bare on the file
// through the SQLite C API (wendrosil_bench_sql). Prints figures only.
//   npx vitest run --config bench/vitest.config.ts
import { test } from 'vitest';
import { loadPayrollLiabilities, loadPayRuns, loadPayrollSummary, loadPaycheckSums, employerFica, form941Lines, w2Wages } from '../src/payroll';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { bareReader, besidePageSql, caller, series } from './timing';

const EMPLOYEES = 100;
const WEEKS = 260;
const RUNS = 5;

// The payroll written set by set: a few statements that each make every row
// of a table, so that setting up takes seconds rather than 26,000 saves.
function payrollWrites(base: number, accounts: Record<string, number>) {
  // Per employee e: weekly gross G; taxes as whole-cent shares of it.
  const figures = `100000 + (i % ${EMPLOYEES}) * 1000 AS g`;
  const paychecks = `${series(WEEKS * EMPLOYEES)}
    SELECT i / ${EMPLOYEES} AS w, i % ${EMPLOYEES} AS e, ${base} + 100000 + i AS txn, ${figures} FROM n`;
  const lineTypes = `VALUES
    (0, 'earning', 'hourly', 'Regular', 'g'),
    (1, 'employee_tax', 'federal_income', 'Federal income tax', 'fed'),
    (2, 'employee_tax', 'social_security', 'Social Security', 'ss'),
    (3, 'employee_tax', 'medicare', 'Medicare', 'med'),
    (4, 'employee_tax', 'state_income', 'State income tax', 'st'),
    (5, 'deduction', 'before_fica', 'Health', 'ded'),
    (6, 'employer_tax', 'futa', 'Federal unemployment (FUTA)', 'futa'),
    (7, 'employer_tax', 'social_security', 'Social Security', 'ss'),
    (8, 'employer_tax', 'medicare', 'Medicare', 'med'),
    (9, 'employer_tax', 'suta', 'State unemployment (SUTA)', 'suta')`;
  const amounts = `g / 10 AS fed, (g * 62 + 500) / 1000 AS ss, (g * 145 + 5000) / 10000 AS med, g * 3 / 100 AS st, 2000 AS ded, 600 AS futa, 1500 AS suta`;
  const withAmounts = `SELECT w, e, txn, g, ${amounts} FROM (${paychecks})`;
  const payDate = `date('2021-01-01', '+' || (w * 7) || ' days')`;
  return [
    { sql: `INSERT INTO payees (id, name, is_employee) ${series(EMPLOYEES)} SELECT ${base} + i, 'Employee ' || printf('%03d', i), 1 FROM n` },
    { sql: `INSERT INTO employees (payee_id, pay_schedule) ${series(EMPLOYEES)} SELECT ${base} + i, 'weekly' FROM n` },
    { sql: `INSERT INTO pay_runs (id, pay_date, source) ${series(WEEKS)} SELECT ${base} + 50000 + i, date('2021-01-01', '+' || (i * 7) || ' days'), 'manual' FROM n` },
    { sql: `INSERT INTO transactions (id, date, kind, payee_id) SELECT txn, ${payDate}, 'paycheck', ${base} + e FROM (${paychecks})` },
    { sql: `INSERT INTO paychecks (transaction_id, pay_run_id) SELECT txn, ${base} + 50000 + w FROM (${paychecks})` },
    {
      sql: `INSERT INTO paycheck_lines (id, transaction_id, type, code, label, hours, amount, position)
        WITH t(position, type, code, label, pick) AS (${lineTypes})
        SELECT p.txn * 10 + t.position, p.txn, t.type, t.code, t.label, CASE WHEN t.position = 0 THEN 40 END,
          CASE t.pick WHEN 'g' THEN p.g WHEN 'fed' THEN p.fed WHEN 'ss' THEN p.ss WHEN 'med' THEN p.med WHEN 'st' THEN p.st
            WHEN 'ded' THEN p.ded WHEN 'futa' THEN p.futa ELSE p.suta END, t.position
        FROM (${withAmounts}) p CROSS JOIN t`,
    },
    {
      sql: `INSERT INTO splits (transaction_id, account_id, amount, memo)
        WITH s(k) AS (VALUES (0), (1), (2), (3))
        SELECT p.txn,
          CASE s.k WHEN 0 THEN ${accounts.wages} WHEN 1 THEN ${accounts.taxes} WHEN 2 THEN ${accounts.checking} ELSE ${accounts.liabilities} END,
          CASE s.k WHEN 0 THEN p.g WHEN 1 THEN p.futa + p.ss + p.med + p.suta
            WHEN 2 THEN -(p.g - p.fed - p.ss - p.med - p.st - p.ded)
            ELSE -(p.fed + 2 * p.ss + 2 * p.med + p.st + p.ded + p.futa + p.suta) END,
          NULL
        FROM (${withAmounts}) p CROSS JOIN s`,
    },
    // Monthly tax payments, each naming no group, for the first 59 months.
    {
      sql: `INSERT INTO transactions (id, date, kind, memo) ${series(59)} SELECT ${base} + 90000 + i, date('2021-02-05', '+' || i || ' months'), 'expense', 'EFTPS' FROM n`,
    },
    {
      sql: `INSERT INTO splits (transaction_id, account_id, amount) ${series(118)}
        SELECT ${base} + 90000 + i / 2, CASE i % 2 WHEN 0 THEN ${accounts.checking} ELSE ${accounts.liabilities} END,
          CASE i % 2 WHEN 0 THEN -1 ELSE 1 END * 4000000 FROM n`,
    },
  ];
}


test('payroll reads on 26,000 paychecks', async () => {
  const app = await startApp();
  try {
    const call = caller(app);
    const { url: db, path } = (await call('current_company')) as { url: string; path: string };
    const base = (await call('new_row_id', { table: 'payees' })) as number;
    const accounts = { checking: base + 1000, wages: base + 1001, taxes: base + 1002, liabilities: base + 1003 };
    const setupStart = performance.now();
    await call('save_together', {
      writes: [
        { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Checking', 'asset', 'bank')", params: [accounts.checking] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Bench Wages', 'expense')", params: [accounts.wages] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Bench Payroll Taxes', 'expense')", params: [accounts.taxes] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Payroll Liabilities', 'liability')", params: [accounts.liabilities] },
      ],
    });
    for (const write of payrollWrites(base, accounts)) await call('save_together', { writes: [write] });
    const counted = (await call('plugin:sql|select', { db, query: 'SELECT (SELECT COUNT(*) FROM paychecks) AS paychecks, (SELECT COUNT(*) FROM paycheck_lines) AS lines', values: [] })) as {
      paychecks: number;
      lines: number;
    }[];
    console.log(`\n${counted[0].paychecks} paychecks, ${counted[0].lines} stub lines (set up in ${((performance.now() - setupStart) / 1000).toFixed(1)} s); median of ${RUNS} runs:`);

    pointPageAt(app);
    const read = bareReader(app, path, RUNS);
    const bare = (label: string, query: string, values: unknown[] = []) => ({ label: 'bare aggregate', ms: read(label, query, values) });
    const time = besidePageSql(app, path, RUNS);
    const floorAll = bare('bare: SUM of every stub line by type', 'SELECT type, SUM(amount) AS amount FROM paycheck_lines GROUP BY type');
    const yearLines = `SELECT l.type, SUM(l.amount) AS amount FROM paycheck_lines l JOIN transactions t ON t.id = l.transaction_id
      WHERE t.date >= $1 AND t.date <= $2 GROUP BY l.type`;
    const floorYear = bare("bare: SUM of a year's stub lines by type", yearLines, ['2024-01-01', '2024-12-31']);

    await time('Paychecks page (pay runs with totals)', () => loadPayRuns(), floorAll);
    await time("Payroll summary, a year", () => loadPayrollSummary('2024-01-01', '2024-12-31'), floorYear);
    await time('W-2 and 941 figures, a year', async () => {
      const sums = await loadPaycheckSums('2024-01-01', '2024-12-31');
      const { total } = w2Wages(sums, '2024-01-01', '2024-12-31');
      return form941Lines(total, employerFica(sums, '2024-01-01'));
    }, floorYear);
    await time('Payroll taxes page (what is owed, payments)', () => loadPayrollLiabilities(), floorAll);
  } finally {
    await app.stop();
  }
}, 900_000);
