import { beforeEach, describe, expect, it } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeSelects } from '../testing/fakeSelects';
import { detectColumns } from './importColumns';
import { previewImport, previewLines, runImport } from './importRun';

const header = ['Employee', 'Check Date', 'Regular', 'Federal Income Tax', 'Net Pay'];
const rows = [
  header,
  ['Ann Lee', '01/10/2025', '800.00', '80.00', '720.00'],
  ['Bo Chen', '01/10/2025', '500.00', '50.00', '450.00'],
  ['Ann Lee', '01/17/2025', '800.00', '80.00', '720.00'],
  ['Cy Dunn', '01/17/2025', '300.00', '30.00', '271.00'],
];
const detection = detectColumns(rows, {})!;
const employees = [
  { id: 1, name: 'Ann Lee' },
  { id: 2, name: 'Bo Chen' },
];
const recorded = [{ employee_id: 2, date: '2025-01-10', net: 45000 }];

describe('previewImport', () => {
  it('leaves out paychecks already recorded and rows that do not add up, and counts the rest', () => {
    const preview = previewImport(rows, detection, employees, recorded, null);
    expect(preview.problems).toEqual(['Row 5 (Cy Dunn, 01/17/2025): net pay is $271.00 in the file, but works out to $270.00']);
    expect(preview.paychecks.map((p) => [p.name, p.payDate, p.employeeId])).toEqual([
      ['Ann Lee', '2025-01-10', 1],
      ['Ann Lee', '2025-01-17', 1],
    ]);
    expect(preview.alreadyRecorded).toBe(1);
    expect(previewLines(preview, { count: 2, total: 12345 })).toEqual([
      '2 payrolls · 2 paychecks · 01/10/2025 – 01/17/2025',
      '$1,600.00 gross pay, $1,440.00 net pay.',
      '1 paychecks are already recorded and will be left alone.',
      '2 bank or card transactions are already put to wage or payroll accounts in these dates ($123.45). Imported paychecks record that pay too, so it would count twice. Change those transactions to match the paychecks, or import only payrolls before them.',
    ]);
  });

  it('lists new names to add', () => {
    const preview = previewImport(rows.slice(0, 4), detection, [], [], 10);
    expect(preview.newNames).toEqual(['Ann Lee', 'Bo Chen']);
    expect(previewLines(preview, null)).toContain('New employees to add: Ann Lee, Bo Chen.');
  });
});

describe('runImport', () => {
  beforeEach(() => resetDatabaseForTests());

  const settings = [
    { key: 'payroll_wages_account', value: '61' },
    { key: 'payroll_taxes_account', value: '62' },
    { key: 'payroll_liabilities_account', value: '23' },
  ];
  const accounts = [
    { id: 10, code: '1000', name: 'Checking', type: 'asset', subtype: 'bank' },
    { id: 23, code: '2300', name: 'Payroll Liabilities', type: 'liability' },
    { id: 61, code: '6700', name: 'Payroll Wages', type: 'expense' },
    { id: 62, code: '6710', name: 'Payroll Taxes', type: 'expense' },
  ];
  const preview = () => previewImport(rows.slice(0, 4), detection, employees, recorded, 10);

  function backEnd(savePayRun: (args: Record<string, unknown>) => unknown, deletePayRun: (args: Record<string, unknown>) => unknown) {
    return fakeSelects(
      [
        [/FROM settings/, settings],
        [/FROM accounts/, accounts],
      ],
      { save_pay_run: savePayRun, delete_pay_run: deletePayRun, save_together: () => [], sync_soon: () => null },
    );
  }

  it('saves one run per pay date with source "import", each paycheck’s entry and stub, and remembers the columns', async () => {
    let next = 900;
    const back = backEnd(() => next++, () => null);
    const result = await runImport(preview(), detection, 10);
    expect(result).toEqual({ message: 'Imported 2 payrolls (2 paychecks); 1 already here.', addedNames: [] });
    const runs = back.callsOf('save_pay_run');
    expect(runs.map((r) => r.id)).toEqual([null, null]);
    const first = runs[0].run as { payDate: string; source: string; paychecks: { txn: Record<string, unknown>; lines: unknown[] }[] };
    expect(first.payDate).toBe('2025-01-10');
    expect(first.source).toBe('import');
    expect(first.paychecks[0].txn).toEqual({
      kind: 'paycheck',
      date: '2025-01-10',
      payeeId: 1,
      splits: [
        { accountId: 61, amount: 80000, memo: 'Gross pay' },
        { accountId: 10, amount: -72000, memo: 'Net pay' },
        { accountId: 23, amount: -8000, memo: 'Taxes and deductions owed' },
      ],
    });
    expect(first.paychecks[0].lines).toHaveLength(2);
    const remembered = back.callsOf('save_together').flatMap((c) => c.writes as { params: unknown[] }[]);
    expect(remembered.some((w) => w.params[0] === 'payroll_import_columns')).toBe(true);
  });

  it('takes out the runs it saved when a later one is refused, and says nothing was imported', async () => {
    let calls = 0;
    const back = backEnd(
      () => {
        calls++;
        if (calls === 2) throw 'The books are closed through 01/15/2025. To change anything dated on or before then, move the closing date in Company settings first.';
        return 900;
      },
      () => null,
    );
    await expect(runImport(preview(), detection, 10)).rejects.toBe(
      'Nothing was imported: The books are closed through 01/15/2025. To change anything dated on or before then, move the closing date in Company settings first.',
    );
    expect(back.callsOf('delete_pay_run')).toEqual([{ id: 900 }]);
  });

  it('names the payrolls that stayed when taking one out failed too', async () => {
    let calls = 0;
    backEnd(
      () => {
        calls++;
        if (calls === 2) throw 'Include at least one employee.';
        return 900;
      },
      () => {
        throw 'The books are closed through 01/31/2025.';
      },
    );
    await expect(runImport(preview(), detection, 10)).rejects.toBe(
      "The import stopped: Include at least one employee. The payroll of 01/10/2025 was saved before that and couldn't be taken out again, so it stays in your books.",
    );
  });
});
