import { beforeAll, describe, expect, test } from 'vitest';
import { booksSession } from './books';

// Pay runs through the bridge: a payroll of two paychecks saved with its stubs,
// refusals that leave nothing, re-saving, an imported run, and a run that goes
// with its last paycheck.
describe('payroll scenario', () => {
  const books = booksSession();
  const { ok, refused, select } = books;
  const accounts = { checking: 0, wages: 0, payrollTaxes: 0, liabilities: 0 };
  const people = { eve: 0, finn: 0 };

  beforeAll(async () => {
    [accounts.checking, accounts.wages, accounts.payrollTaxes, accounts.liabilities, people.eve, people.finn] = await books.insert([
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1000', 'Checking', 'asset', 'bank')" },
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '6700', 'Wages', 'expense')" },
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '6710', 'Payroll Taxes', 'expense')" },
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '2300', 'Payroll Liabilities', 'liability')" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_employee) VALUES ($1, 'Eve Park', 1)" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_employee) VALUES ($1, 'Finn Oak', 1)" },
    ]);
  });

  interface Stub { regular: number; bonus: number; federal: number; socialSecurity: number; medicare: number; retirement: number; employerTaxes: number }
  const stubLines = (stub: Stub) => [
    { type: 'earning', code: 'hourly', label: 'Regular', hours: 80, amount: stub.regular },
    { type: 'earning', code: 'bonus', label: 'Bonus', amount: stub.bonus },
    { type: 'employee_tax', code: 'federal_income', label: 'Federal income tax', amount: stub.federal },
    { type: 'employee_tax', code: 'social_security', label: 'Social Security', amount: stub.socialSecurity },
    { type: 'employee_tax', code: 'medicare', label: 'Medicare', amount: stub.medicare },
    { type: 'deduction', code: 'before_fica', label: '401(k)', amount: stub.retirement },
    { type: 'employer_tax', code: 'social_security', label: 'Social Security', amount: stub.employerTaxes },
  ];
  // The entry the stub identities give: gross pay and employer taxes are
  // expenses, net pay leaves the bank, the rest is owed.
  const gross = (stub: Stub) => stub.regular + stub.bonus;
  const net = (stub: Stub) => gross(stub) - stub.federal - stub.socialSecurity - stub.medicare - stub.retirement;
  const owed = (stub: Stub) => gross(stub) + stub.employerTaxes - net(stub);
  const paycheck = (employee: number, stub: Stub, date = '2025-06-13', id?: number) => ({
    id,
    txn: {
      kind: 'paycheck', date, payeeId: employee, reference: null, memo: 'June 1–7',
      splits: [
        { accountId: accounts.wages, amount: gross(stub), memo: 'Gross pay' },
        { accountId: accounts.payrollTaxes, amount: stub.employerTaxes, memo: 'Employer taxes' },
        { accountId: accounts.checking, amount: -net(stub), memo: 'Net pay' },
        { accountId: accounts.liabilities, amount: -owed(stub), memo: 'Withheld and owed' },
      ],
    },
    lines: stubLines(stub),
  });
  const eveStub: Stub = { regular: 240000, bonus: 10000, federal: 30000, socialSecurity: 15500, medicare: 3625, retirement: 12500, employerTaxes: 19125 };
  const finnStub: Stub = { regular: 180000, bonus: 0, federal: 18000, socialSecurity: 11160, medicare: 2610, retirement: 0, employerTaxes: 13770 };
  const run = (paychecks: unknown[], source: string | null = null, payDate = '2025-06-13') =>
    ({ payDate, periodStart: '2025-06-01', periodEnd: '2025-06-07', source, paychecks });
  const paychecksOf = async (runId: number) =>
    (await select('SELECT t.id, t.payee_id FROM paychecks p JOIN transactions t ON t.id = p.transaction_id WHERE p.pay_run_id = $1 ORDER BY t.payee_id', [runId]))
      .map((row) => ({ id: row.id as number, employee: row.payee_id as number }));
  const everything = () => select(
    "SELECT (SELECT COUNT(*) FROM pay_runs) AS runs, (SELECT COUNT(*) FROM paychecks) AS paychecks, "
    + "(SELECT COUNT(*) FROM paycheck_lines) AS lines, (SELECT COUNT(*) FROM transactions) AS transactions, "
    + "(SELECT COUNT(*) FROM splits) AS splits, (SELECT group_concat(pay_date) FROM pay_runs) AS dates",
  );
  let runId = 0;

  test('a payroll of two paychecks saves as a manual run with each stub in order', async () => {
    runId = (await ok('save_pay_run', { id: null, run: run([paycheck(people.eve, eveStub), paycheck(people.finn, finnStub)]) })) as number;
    expect(Number.isInteger(runId)).toBe(true);
    expect(await select('SELECT pay_date, period_start, period_end, source FROM pay_runs WHERE id = $1', [runId]))
      .toEqual([{ pay_date: '2025-06-13', period_start: '2025-06-01', period_end: '2025-06-07', source: 'manual' }]);
    const [eve, finn] = await paychecksOf(runId);
    expect([eve.employee, finn.employee]).toEqual([people.eve, people.finn]);
    const stub = await select('SELECT type, code, label, hours, amount, position FROM paycheck_lines WHERE transaction_id = $1 ORDER BY position', [eve.id]);
    expect(stub).toEqual(stubLines(eveStub).map((line, position) => ({ hours: null, ...line, position })));

    // 2,500.00 gross less 616.25 withheld and deducted: 1,883.75 out of the bank.
    const byAccount = async (account: number) =>
      (await select("SELECT SUM(s.amount) AS total FROM splits s JOIN transactions t ON t.id = s.transaction_id WHERE s.account_id = $1 AND t.kind = 'paycheck'", [account]))[0].total;
    expect(net(eveStub)).toBe(188375);
    expect(await byAccount(accounts.checking)).toBe(-(188375 + 148230));
    expect(await byAccount(accounts.liabilities)).toBe(-(61625 + 19125 + 31770 + 13770));
    expect(await byAccount(accounts.wages)).toBe(250000 + 180000);
  });

  test('every refusal answers its text and leaves nothing', async () => {
    const [eve] = await paychecksOf(runId);
    const before = await everything();
    const finn = paycheck(people.finn, finnStub);
    const cases: [unknown, number | null, string][] = [
      [run([]), null, 'Include at least one employee.'],
      [run([paycheck(people.eve, eveStub)]), 987654, 'This payroll no longer exists.'],
      [run([finn, { ...finn, txn: { ...finn.txn, kind: 'expense' } }]), null, 'A payroll can only hold paychecks.'],
      [run([finn, paycheck(people.eve, eveStub, '2025-06-14')]), null, 'Every paycheck in a payroll is dated its pay date.'],
      [run([finn, paycheck(people.eve, eveStub, '2025-06-13', eve.id)]), null, `Paycheck #${eve.id} isn't part of this payroll.`],
      [run([finn, paycheck(people.finn, finnStub)]), null, 'Finn Oak has two paychecks in this payroll.'],
      [run([finn, { ...paycheck(people.eve, eveStub), lines: [...stubLines(eveStub), { type: 'tip', code: 'other', label: 'Tips', amount: 0 }] }]),
        null, "A paycheck has a line that isn't pay, a tax, or a deduction."],
      [run([{ ...finn, lines: stubLines({ ...finnStub, retirement: -1 }) }]), null, "A paycheck has a line that isn't pay, a tax, or a deduction."],
      [run([finn, { ...paycheck(people.eve, eveStub), lines: stubLines({ ...eveStub, employerTaxes: eveStub.employerTaxes + 1 }) }]),
        null, "A paycheck's entry doesn't match its pay and employer taxes."],
      [{ ...run([finn]), payDate: undefined }, null, 'invalid args `run` for command `save_pay_run`: missing field `payDate`'],
      [run([{ ...finn, lines: undefined }]), null, 'invalid args `run` for command `save_pay_run`: missing field `lines`'],
      [run([{ ...finn, id: '7' }]), null, 'invalid args `run` for command `save_pay_run`: invalid type: string "7", expected i64'],
      [run([{ ...finn, lines: [{ ...finn.lines[0], amount: 12.5 }] }]), null,
        'invalid args `run` for command `save_pay_run`: invalid type: floating point `12.5`, expected i64'],
    ];
    for (const [input, id, text] of cases) {
      expect(await refused('save_pay_run', { id, run: input }), text).toBe(text);
      expect(await everything(), text).toEqual(before);
    }
  });

  test('re-saving without a paycheck deletes it; the run and the other stay', async () => {
    const [eve, finn] = await paychecksOf(runId);
    const raised = { ...eveStub, regular: 260000 };
    expect(await ok('save_pay_run', { id: runId, run: run([paycheck(people.eve, raised, '2025-06-13', eve.id)], 'import') })).toBe(runId);
    expect(await paychecksOf(runId)).toEqual([eve]);
    expect(await select('SELECT COUNT(*) AS n FROM transactions WHERE id = $1', [finn.id])).toEqual([{ n: 0 }]);
    expect(await select('SELECT COUNT(*) AS n FROM paycheck_lines WHERE transaction_id = $1', [finn.id])).toEqual([{ n: 0 }]);
    expect(await select('SELECT amount FROM paycheck_lines WHERE transaction_id = $1 AND position = 0', [eve.id])).toEqual([{ amount: 260000 }]);
    // The run was entered by hand, whatever a later save says.
    expect(await select('SELECT source FROM pay_runs WHERE id = $1', [runId])).toEqual([{ source: 'manual' }]);
  });

  test('an imported run keeps its source', async () => {
    const imported = (await ok('save_pay_run', { id: null, run: run([paycheck(people.finn, finnStub, '2025-06-20')], 'import', '2025-06-20') })) as number;
    const [finn] = await paychecksOf(imported);
    expect(await ok('save_pay_run', { id: imported, run: run([paycheck(people.finn, finnStub, '2025-06-20', finn.id)], null, '2025-06-20') })).toBe(imported);
    expect(await select('SELECT source FROM pay_runs WHERE id = $1', [imported])).toEqual([{ source: 'import' }]);
    expect(await ok('delete_pay_run', { id: imported })).toBeNull();
    expect(await select('SELECT COUNT(*) AS n FROM pay_runs WHERE id = $1', [imported])).toEqual([{ n: 0 }]);
  });

  test('deleting the last paycheck removes the run; deleting a missing run answers null', async () => {
    const [eve] = await paychecksOf(runId);
    expect(await ok('delete_transaction', { id: eve.id })).toBeNull();
    expect(await select('SELECT COUNT(*) AS n FROM pay_runs WHERE id = $1', [runId])).toEqual([{ n: 0 }]);
    expect(await ok('delete_pay_run', { id: runId })).toBeNull();
    expect(await everything()).toEqual([{ runs: 0, paychecks: 0, lines: 0, transactions: 0, splits: 0, dates: null }]);
  });
});
