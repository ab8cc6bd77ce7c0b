import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { allocatePayments, paycheckAccruals, type OwedItem } from '../../src/payroll/liabilities';
import { payrollItems, type PayrollAccrualRow } from '../../src/payroll/liabilityData';
import { ficaTaxes, type PaycheckSheet } from '../../src/payroll/model';
import { HAS_PAYROLL_SQL, LAST_PAYROLL_DATE_SQL } from '../../src/ledger/payrollFacts';
import {
  accountBalancesSql,
  EMPLOYEES_SQL,
  FICA_WAGES_BEFORE_SQL,
  liabilityPaymentsSql,
  otherCreditsSql,
  PAY_RUN_BANK_SQL,
  PAY_RUN_LINES_SQL,
  PAY_RUN_OF_SQL,
  PAY_RUNS_SQL,
  PAYCHECK_LINES_SQL,
  PAYCHECK_NETS_SQL,
  PAYCHECK_POSTINGS_SQL,
  PAYCHECK_SUMS_SQL,
  payrollAccrualsSql,
  SUMMARY_PAYCHECKS_SQL,
  SUMMARY_SUMS_SQL,
} from '../../src/payroll/queries';
import { summarizeByEmployee, summarizeSums, type LineSum, type PaycheckLine } from '../../src/payroll/reports';
import { buildPaycheck, type BuiltPaycheck } from '../../src/payroll/sheets';
import { paycheckSums, w2Wages, wagePeriodRange, type PaycheckSums } from '../../src/payroll/wages';
import { bridgeCalls, startApp, type RunningApp } from './harness';

// The payroll reads against a real company file: a year of weekly payroll for
// three employees written through the ledger, then every aggregate query
// checked against the same figures worked out line by line.
describe('payroll reads', () => {
  let app: RunningApp;
  let db: string;
  const ids: Record<string, number> = {};
  const built: { txnId: number; runId: number; date: string; employee: number; paycheck: BuiltPaycheck }[] = [];

  const { ok } = bridgeCalls(() => app);
  const select = async <T = Record<string, unknown>>(query: string, values: unknown[] = []) =>
    (await ok('plugin:sql|select', { db, query, values })) as T[];
  const newId = async (table: string) => (await ok('new_row_id', { table })) as number;

  // Ann is paid 5,000.00 a week: she passes the 2025 Social Security base in
  // week 36 and the Additional Medicare threshold after week 40. Bo has a
  // before-FICA deduction, a 401(k) and a reimbursement; Cy a tax code of
  // his state's own.
  const weekly = { ann: 500000, bo: 100000, cy: 80000 };
  const fridays = Array.from({ length: 52 }, (_, i) => new Date(Date.UTC(2025, 0, 3 + 7 * i)).toISOString().slice(0, 10));

  function sheetFor(who: keyof typeof weekly, employeeId: number, earlier: number, date: string): PaycheckSheet {
    const gross = weekly[who];
    const beforeFica = who === 'bo' ? 5000 : 0;
    const fica = ficaTaxes(gross - beforeFica, earlier, 2025);
    const money = (cents: number) => (cents / 100).toFixed(2);
    return {
      employeeId,
      name: who,
      include: true,
      id: null,
      reference: '',
      earnings: [
        { payItemId: null, kind: who === 'ann' ? 'salary' : 'hourly', label: 'Pay', rate: null, hours: who === 'ann' ? '' : '40', amount: money(gross) },
        ...(who === 'bo' ? [{ payItemId: null, kind: 'reimbursement' as const, label: 'Mileage', rate: null, hours: '', amount: '20.00' }] : []),
      ],
      employeeTaxes: {
        federal_income: money(gross / 10),
        social_security: money(fica.employee.social_security),
        medicare: money(fica.employee.medicare),
        state_income: money(Math.round(gross * 0.03)),
      },
      employerTaxes: {
        social_security: money(fica.employer.social_security),
        medicare: money(fica.employer.medicare),
        ...(date <= '2025-03-14' ? { futa: '6.00', suta: '20.00' } : {}),
      },
      employeeEdited: [],
      employerEdited: [],
      deductions:
        who === 'bo'
          ? [
              { label: 'Health', amount: money(beforeFica), beforeFica: true },
              { label: '401(k)', amount: '30.00', beforeFica: false },
            ]
          : [],
    };
  }

  // A withheld tax the form does not list, as an import brings it.
  function withStateTax(paycheck: BuiltPaycheck, amount: number): void {
    paycheck.lines.push({ type: 'employee_tax', code: 'wa_cares', label: 'WA Cares', payItemId: null, hours: null, amount });
    paycheck.splits.find((s) => s.accountId === ids.liabilities)!.amount -= amount;
    paycheck.splits.find((s) => s.accountId === ids.checking)!.amount += amount;
    paycheck.employeeTaxes += amount;
    paycheck.net -= amount;
  }

  beforeAll(async () => {
    app = await startApp();
    db = ((await app.call('current_company')).body as { url: string }).url;
    for (const name of ['checking', 'wages', 'taxes', 'liabilities', 'suta', 'ann', 'bo', 'cy']) {
      ids[name] = await newId(['ann', 'bo', 'cy'].includes(name) ? 'payees' : 'accounts');
    }
    const writes = [
      { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1001', 'Checking', 'asset', 'bank')", params: [ids.checking] },
      { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '6700', 'Payroll Wages', 'expense')", params: [ids.wages] },
      { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '6710', 'Payroll Taxes', 'expense')", params: [ids.taxes] },
      { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '2300', 'Payroll Liabilities', 'liability')", params: [ids.liabilities] },
      { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '2310', 'SUTA owed', 'liability')", params: [ids.suta] },
      ...(['ann', 'bo', 'cy'] as const).flatMap((who, i) => [
        { sql: 'INSERT INTO payees (id, name, is_employee) VALUES ($1, $2, 1)', params: [ids[who], `${who[0].toUpperCase()}${who.slice(1)} ${['Lee', 'Chen', 'Dunn'][i]}`] },
        { sql: "INSERT INTO employees (payee_id, ssn, pay_schedule) VALUES ($1, $2, 'weekly')", params: [ids[who], `123-45-000${i}`] },
        { sql: "INSERT INTO employee_pay_items (id, payee_id, kind, name, rate, position) VALUES ($1, $2, 'hourly', 'Regular', 2500, 0)", params: [ids[who] + 1000, ids[who]] },
      ]),
      { sql: "INSERT INTO settings (key, value) VALUES ('payroll_liabilities_account', $1)", params: [String(ids.liabilities)] },
    ];
    await ok('save_together', { writes });

    const earlier = { ann: 0, bo: 0, cy: 0 };
    for (const date of fridays) {
      const runId = await newId('pay_runs');
      await ok('save_together', { writes: [{ sql: "INSERT INTO pay_runs (id, pay_date, source) VALUES ($1, $2, 'manual')", params: [runId, date] }] });
      for (const who of ['ann', 'bo', 'cy'] as const) {
        const sheet = sheetFor(who, ids[who], earlier[who], date);
        const paycheck = buildPaycheck(sheet, { wages: ids.wages, taxes: ids.taxes, liabilities: ids.liabilities }, ids.checking);
        expect(paycheck.errors).toEqual([]);
        if (who === 'cy') withStateTax(paycheck, 400);
        const also = [
          { sql: 'INSERT INTO paychecks (transaction_id, pay_run_id) VALUES ($1, $2)', params: [{ savedId: true }, runId] },
          ...paycheck.lines.map((l, position) => ({
            sql: 'INSERT INTO paycheck_lines (transaction_id, type, code, label, pay_item_id, hours, amount, position) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)',
            params: [{ savedId: true }, l.type, l.code, l.label, l.payItemId, l.hours, l.amount, position],
          })),
        ];
        const txnId = (await ok('save_transaction', {
          id: null,
          txn: { kind: 'paycheck', date, payeeId: ids[who], splits: paycheck.splits },
          also,
        })) as number;
        built.push({ txnId, runId, date, employee: ids[who], paycheck });
        earlier[who] += paycheck.gross - paycheck.lines.filter((l) => l.code === 'before_fica').reduce((t, l) => t + l.amount, 0);
      }
    }
    // A journal entry owing SUTA outside payroll, a recorded payment and a
    // bank payment that names no group.
    await ok('save_transaction', {
      id: null,
      txn: { kind: 'journal', date: '2025-03-31', memo: 'Q1 SUTA true-up', splits: [{ accountId: ids.taxes, amount: 1500 }, { accountId: ids.suta, amount: -1500 }] },
    });
    const recorded = (await ok('save_transaction', {
      id: null,
      txn: { kind: 'expense', date: '2025-01-15', memo: 'Payroll taxes', splits: [{ accountId: ids.checking, amount: -100000 }, { accountId: ids.liabilities, amount: 100000 }] },
      also: [{ sql: "INSERT INTO payroll_tax_payments (transaction_id, tax_group) VALUES ($1, 'federal')", params: [{ savedId: true }] }],
    })) as number;
    ids.recorded = recorded;
    await ok('save_transaction', {
      id: null,
      txn: { kind: 'expense', date: '2025-01-20', splits: [{ accountId: ids.checking, amount: -5000 }, { accountId: ids.liabilities, amount: 5000 }] },
    });
  }, 180_000);
  afterAll(async () => {
    await app?.stop();
  });

  test('the Paychecks page’s runs carry the stub totals, newest first', async () => {
    const runs = await select<{ id: number; pay_date: string; paychecks: number; gross: number; net: number; employee_taxes: number; employer_taxes: number }>(PAY_RUNS_SQL);
    expect(runs).toHaveLength(52);
    expect(runs[0].pay_date).toBe('2025-12-26');
    const last = built.filter((b) => b.date === '2025-12-26');
    expect(runs[0]).toMatchObject({
      paychecks: 3,
      gross: last.reduce((t, b) => t + b.paycheck.gross, 0),
      net: last.reduce((t, b) => t + b.paycheck.net, 0),
      employee_taxes: last.reduce((t, b) => t + b.paycheck.employeeTaxes, 0),
      employer_taxes: last.reduce((t, b) => t + b.paycheck.employerTaxes, 0),
    });
  });

  test('one run reads back with its stubs and the account it was paid from', async () => {
    const first = built[0];
    expect(await select(PAY_RUN_OF_SQL, [first.txnId])).toEqual([{ pay_run_id: first.runId }]);
    expect(await select(PAY_RUN_BANK_SQL, [first.runId])).toEqual([{ account_id: ids.checking }]);
    const lines = await select<{ transaction_id: number; type: string }>(PAY_RUN_LINES_SQL, [first.runId]);
    expect(lines.filter((l) => l.transaction_id === first.txnId).map((l) => l.type)).toEqual(first.paycheck.lines.map((l) => l.type));
    const nets = await select<{ employee_id: number; date: string; net: number }>(PAYCHECK_NETS_SQL);
    expect(nets).toHaveLength(156);
    expect(nets).toContainEqual({ employee_id: first.employee, date: first.date, net: first.paycheck.net });
  });

  test('has-payroll, the last payroll date and FICA wages before a pay date', async () => {
    expect(await select(HAS_PAYROLL_SQL)).toEqual([{ found: 1 }]);
    expect(await select(LAST_PAYROLL_DATE_SQL)).toEqual([{ date: '2025-12-26' }]);
    const june = built.find((b) => b.date === '2025-06-13')!;
    const wages = await select<{ employee_id: number; wages: number }>(FICA_WAGES_BEFORE_SQL, ['2025-01-01', '2025-06-13', june.runId]);
    expect(wages.find((w) => w.employee_id === ids.bo)?.wages).toBe(23 * (100000 - 5000));
    expect(wages.find((w) => w.employee_id === ids.ann)?.wages).toBe(23 * 500000);
  });

  test('the employee list reads payroll details and the main pay', async () => {
    const employees = await select<{ name: string; ssn: string; pay_type: string; pay_rate: number; transaction_count: number }>(EMPLOYEES_SQL);
    expect(employees.map((e) => [e.name, e.ssn, e.pay_type, e.pay_rate, e.transaction_count])).toEqual([
      ['Ann Lee', '123-45-0000', 'hourly', 2500, 52],
      ['Bo Chen', '123-45-0001', 'hourly', 2500, 52],
      ['Cy Dunn', '123-45-0002', 'hourly', 2500, 52],
    ]);
  });

  test('W-2 figures from the per-paycheck sums equal those from every stub line, and cap Social Security', async () => {
    const lines = await select<PaycheckLine>(PAYCHECK_LINES_SQL, ['2025-01-01', '2025-12-31']);
    expect(lines.length).toBeGreaterThan(156 * 5);
    const sums = await select<PaycheckSums>(PAYCHECK_SUMS_SQL, ['2025-01-01', '2025-12-31']);
    expect(sums).toEqual(paycheckSums(lines));
    for (const period of [0, 3, 4]) {
      const { from, to } = wagePeriodRange(2025, period);
      expect(w2Wages(sums, from, to)).toEqual(w2Wages(paycheckSums(lines), from, to));
    }
    const year = w2Wages(sums, '2025-01-01', '2025-12-31');
    const ann = year.rows.find((r) => r.name === 'Ann Lee')!;
    expect(ann.socialSecurityWages).toBe(17610000);
    expect(ann.additionalMedicareWages).toBe(52 * 500000 - 20000000);
    const q4 = wagePeriodRange(2025, 4);
    expect(w2Wages(sums, q4.from, q4.to).rows.find((r) => r.name === 'Ann Lee')!.socialSecurityWages).toBe(0);
    // Withheld week by week up to the same cap: 6.2% of 176,100.00.
    expect(ann.socialSecurityTax).toBe(1091820);
  });

  test('the Payroll summary summed by SQLite equals the one from every stub line', async () => {
    const range = ['2025-04-01', '2025-09-30'];
    const lines = await select<PaycheckLine>(PAYCHECK_LINES_SQL, range);
    const sums = await select<LineSum>(SUMMARY_SUMS_SQL, range);
    const counts = await select<{ employee_id: number; paychecks: number }>(SUMMARY_PAYCHECKS_SQL, range);
    const fromSql = summarizeSums(sums, new Map(counts.map((c) => [c.employee_id, c.paychecks])));
    const fromLines = summarizeByEmployee(lines);
    expect(fromSql).toEqual(fromLines);
    expect(fromSql.withheld.map((c) => c.label)).toContain('WA Cares');
    const [postings] = await select<{ expense: number; liabilities: number }>(PAYCHECK_POSTINGS_SQL, range);
    expect(postings.expense).toBe(fromSql.total.cost);
  });

  test('what is owed: SQL groups per pay date and group as the stub-by-stub reading does', async () => {
    // A paycheck whose entry was edited away from its stub owes its whole
    // credit as "other".
    const editedRun = await newId('pay_runs');
    await ok('save_together', { writes: [{ sql: "INSERT INTO pay_runs (id, pay_date) VALUES ($1, '2025-12-31')", params: [editedRun] }] });
    const edited = (await ok('save_transaction', {
      id: null,
      txn: {
        kind: 'paycheck',
        date: '2025-12-31',
        payeeId: ids.bo,
        splits: [{ accountId: ids.wages, amount: 10000 }, { accountId: ids.checking, amount: -8900 }, { accountId: ids.liabilities, amount: -1100 }],
      },
      also: [
        { sql: 'INSERT INTO paychecks (transaction_id, pay_run_id) VALUES ($1, $2)', params: [{ savedId: true }, editedRun] },
        { sql: "INSERT INTO paycheck_lines (transaction_id, type, code, label, amount) VALUES ($1, 'earning', 'hourly', 'Regular', 10000)", params: [{ savedId: true }] },
        { sql: "INSERT INTO paycheck_lines (transaction_id, type, code, label, amount, position) VALUES ($1, 'employee_tax', 'federal_income', 'Federal income tax', 1000, 1)", params: [{ savedId: true }] },
      ],
    })) as number;
    const accountIds = [ids.liabilities, ids.suta];
    const editedItems = (await select<PayrollAccrualRow>(payrollAccrualsSql(2), accountIds)).flatMap(payrollItems).filter((i) => i.date === '2025-12-31');
    expect(editedItems.map((i) => [i.group, i.amount, i.transactionId])).toEqual([['other', 1100, edited]]);
    await ok('delete_transaction', { id: edited });

    const rows = (await select<PayrollAccrualRow>(payrollAccrualsSql(2), accountIds)).flatMap(payrollItems);
    const expected = new Map<string, number>();
    for (const b of built) {
      const credit = -b.paycheck.splits.find((s) => s.accountId === ids.liabilities)!.amount;
      for (const item of paycheckAccruals(b.date, credit, b.paycheck.lines)) {
        const key = `${item.date}|${item.group}`;
        expected.set(key, (expected.get(key) ?? 0) + item.amount);
      }
    }
    expect(new Map(rows.map((r) => [`${r.date}|${r.group}`, r.amount]))).toEqual(expected);

    const others = await select<{ memo: string; amount: number }>(otherCreditsSql(2), accountIds);
    expect(others.map((o) => [o.memo, o.amount])).toEqual([['Q1 SUTA true-up', -1500]]);
    const payments = await select<{ id: number; tax_group: string | null; amount: number }>(liabilityPaymentsSql(2), accountIds);
    expect(payments.map((p) => [p.tax_group, p.amount])).toEqual([
      [null, 5000],
      ['federal', 100000],
    ]);
    const balances = await select<{ account_id: number; amount: number }>(accountBalancesSql(2), accountIds);
    const owedTotal = [...expected.values()].reduce((t, a) => t + a, 0) + 1500 - 105000;
    expect(-balances.reduce((t, b) => t + b.amount, 0)).toBe(owedTotal);

    const items: OwedItem[] = [...rows];
    items.push({ date: '2025-03-31', group: 'unemployment', amount: 1500, transactionId: null, text: 'Q1 SUTA true-up', notPayroll: true });
    const allocation = allocatePayments(items, [
      { date: '2025-01-20', amount: 5000, group: null },
      { date: '2025-01-15', amount: 100000, group: 'federal' },
    ]);
    expect(allocation.total).toBe(owedTotal);
  });

  test('deleting the last paycheck of a run from a register takes the run with it', async () => {
    const run = built[built.length - 1].runId;
    for (const b of built.filter((x) => x.runId === run)) await ok('delete_transaction', { id: b.txnId });
    expect(await select('SELECT id FROM pay_runs WHERE id = $1', [run])).toEqual([]);
    expect(await select(LAST_PAYROLL_DATE_SQL)).toEqual([{ date: '2025-12-19' }]);
  });
});
