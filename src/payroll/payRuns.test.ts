import { beforeEach, describe, expect, it } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeBackEnd } from '../testing/fakeBackEnd';
import { fakeSelects } from '../testing/fakeSelects';
import { ficaWagesBefore, loadPayRun, savePayRun, type PayRunInput } from './payRuns';

beforeEach(() => resetDatabaseForTests());

const paycheck = (date: string, amounts: number[]) => ({
  id: null,
  lines: [],
  txn: { kind: 'paycheck', date, payeeId: 1, splits: amounts.map((amount, i) => ({ accountId: i + 1, amount })) },
});

describe('savePayRun', () => {
  it('refuses the first paycheck the ledger would refuse, with all its problems, and sends nothing', async () => {
    const back = fakeBackEnd({ save_pay_run: () => 5 });
    const run: PayRunInput = {
      payDate: '2025-02-03',
      periodStart: null,
      periodEnd: null,
      paychecks: [paycheck('2025-02-03', [100, -100]), paycheck('2025-02-03', [100]), paycheck('2025-2-3', [1, -1])],
    };
    await expect(savePayRun(null, run)).rejects.toBe('A transaction needs at least two lines. Debits and credits are out of balance by 100 cents.');
    expect(back.callsOf('save_pay_run')).toEqual([]);
  });

  it('sends the run and answers its id', async () => {
    const back = fakeBackEnd({ save_pay_run: () => 77 });
    const run: PayRunInput = { payDate: '2025-02-03', periodStart: '2025-01-27', periodEnd: '2025-02-02', paychecks: [paycheck('2025-02-03', [100, -100])] };
    await expect(savePayRun(12, run)).resolves.toBe(77);
    expect(back.callsOf('save_pay_run')).toEqual([{ id: 12, run }]);
  });
});

describe('loadPayRun', () => {
  it('gathers the run, its paychecks with their stubs in order, and the account it was paid from', async () => {
    fakeSelects([
      [/FROM pay_runs WHERE id/, [{ id: 4, pay_date: '2025-02-07', period_start: null, period_end: null }]],
      [/SELECT t.id, t.payee_id/, [
        { id: 21, employee_id: 1, name: 'Ann Lee', reference: null, memo: 'Pay period' },
        { id: 22, employee_id: 2, name: 'Bo Chen', reference: '1001', memo: null },
      ]],
      [/FROM paycheck_lines l/, [
        { transaction_id: 22, type: 'earning', code: 'salary', label: 'Salary', payItemId: 9, hours: null, amount: 100000 },
        { transaction_id: 21, type: 'earning', code: 'hourly', label: 'Regular', payItemId: null, hours: 40, amount: 80000 },
        { transaction_id: 21, type: 'employee_tax', code: 'medicare', label: 'Medicare', payItemId: null, hours: null, amount: 1160 },
      ]],
      [/subtype IN/, [{ account_id: 10 }]],
    ]);
    const run = await loadPayRun(4);
    expect(run).toEqual({
      id: 4,
      payDate: '2025-02-07',
      periodStart: null,
      periodEnd: null,
      bankId: 10,
      paychecks: [
        {
          id: 21,
          employeeId: 1,
          name: 'Ann Lee',
          reference: '',
          memo: 'Pay period',
          lines: [
            { type: 'earning', code: 'hourly', label: 'Regular', payItemId: null, hours: 40, amount: 80000 },
            { type: 'employee_tax', code: 'medicare', label: 'Medicare', payItemId: null, hours: null, amount: 1160 },
          ],
        },
        {
          id: 22,
          employeeId: 2,
          name: 'Bo Chen',
          reference: '1001',
          memo: '',
          lines: [{ type: 'earning', code: 'salary', label: 'Salary', payItemId: 9, hours: null, amount: 100000 }],
        },
      ],
    });
  });

  it('answers null for a run that no longer exists', async () => {
    fakeSelects([[/./, []]]);
    await expect(loadPayRun(4)).resolves.toBeNull();
  });
});

it('ficaWagesBefore reads from the first of the pay date’s year, leaving out the run being edited', async () => {
  const back = fakeSelects([[/FROM paycheck_lines/, [{ employee_id: 1, wages: 500000 }]]]);
  const wages = await ficaWagesBefore('2025-06-13', 8);
  expect([...wages]).toEqual([[1, 500000]]);
  expect(back.callsOf('plugin:sql|select')[0].values).toEqual(['2025-01-01', '2025-06-13', 8]);
});
