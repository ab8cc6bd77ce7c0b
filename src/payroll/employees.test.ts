import { beforeEach, describe, expect, it } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeSelects } from '../testing/fakeSelects';
import {
  changePayItemKind,
  EMPLOYEE_COLUMNS,
  employeeFormProblem,
  employeeFormValues,
  employeeStatus,
  isPayableOn,
  matchesEmployeeSearch,
  missingPayrollDetails,
  newPayItemRow,
  saveEmployee,
  type EmployeeColumn,
  type EmployeeFormValues,
} from './employees';

const VALID_ROUTING = '011000015';

function form(details: Partial<Record<EmployeeColumn, string>> = {}, extra: Partial<EmployeeFormValues> = {}): EmployeeFormValues {
  const all = Object.fromEntries(EMPLOYEE_COLUMNS.map((c) => [c, ''])) as Record<EmployeeColumn, string>;
  return {
    name: 'Ann Lee',
    email: '',
    phone: '',
    mobile: '',
    address: '',
    notes: '',
    isActive: true,
    details: { ...all, ...details },
    payItems: [newPayItemRow('hourly')],
    ...extra,
  };
}

describe('employeeFormProblem', () => {
  it.each([
    ['a blank name', form({}, { name: '  ' }), 'Employee name is required.', false],
    ['a pay rate that is not money', form({}, { payItems: [{ ...newPayItemRow('hourly'), rate: '22,5x' }] }), 'Enter amounts like 22.50 or 52000.', false],
    ['an SSN of 8 digits', form({ ssn: '123-45-678' }), 'An SSN is 9 digits.', true],
    ['a routing number without an account', form({ deposit_routing: VALID_ROUTING }), 'Enter both the routing number and the account number, or neither.', true],
    ['a bad routing number', form({ deposit_routing: '011000016', deposit_account: '12345' }), "That routing number isn't valid. It's the 9 digits at the bottom left of a check.", true],
    ['a second account number that is too short', form({ deposit_routing: VALID_ROUTING, deposit_account: '12345', deposit2_routing: VALID_ROUTING, deposit2_account: '123', deposit_amount: '100' }), 'A bank account number is 4 to 17 digits.', true],
    ['a second account with 0.00 to the first', form({ deposit_routing: VALID_ROUTING, deposit_account: '12345', deposit2_routing: VALID_ROUTING, deposit2_account: '67890', deposit_amount: '0.00' }), 'Enter how much goes to the first account each paycheck; the second gets the rest.', false],
  ])('%s', (_, values, message, showNumbers) => {
    expect(employeeFormProblem(values)).toEqual({ message, showNumbers });
  });

  it('skips the checks of numbers still protected', () => {
    expect(employeeFormProblem(form({ ssn: 'enc1:abc:6789', deposit_account: 'enc1:xyz:', deposit_routing: '' }))).toBeNull();
  });
});

describe('employeeFormValues', () => {
  it('saves numbers in their stored forms and the second account only with its number', () => {
    const values = employeeFormValues(
      form({
        ssn: '123 45 6789',
        deposit_routing: ' 0110-00015 ',
        deposit_account: '12-34 5',
        deposit_type: 'checking',
        deposit_amount: '200',
        deposit2_routing: VALID_ROUTING,
        work_state: ' ca ',
        dependents_amount: '2,000.00',
      }),
    );
    expect(values.columns).toMatchObject({
      ssn: '123-45-6789',
      deposit_routing: VALID_ROUTING,
      deposit_account: '12345',
      deposit_type: 'checking',
      deposit_amount: null,
      deposit2_routing: null,
      work_state: 'CA',
      dependents_amount: 200000,
      extra_withholding: null,
    });
  });

  it('keeps a protected value as it is', () => {
    expect(employeeFormValues(form({ ssn: 'enc1:abc:6789' })).columns.ssn).toBe('enc1:abc:6789');
  });

  it.each([
    ['an untouched new employee has no pay item', [newPayItemRow('hourly')], 0],
    ['a blank hourly row beside a bonus row keeps both', [newPayItemRow('hourly'), newPayItemRow('bonus')], 2],
    ['a lone salary row is kept', [newPayItemRow('salary')], 1],
  ])('%s', (_, payItems, count) => {
    expect(employeeFormValues(form({}, { payItems })).payItems).toHaveLength(count);
  });
});

it('changing a pay item’s kind renames a default name but not a custom one', () => {
  expect(changePayItemKind(newPayItemRow('hourly'), 'salary')).toMatchObject({ name: 'Salary', taxable: true });
  expect(changePayItemKind({ ...newPayItemRow('hourly'), name: 'Shop floor' }, 'reimbursement')).toMatchObject({ name: 'Shop floor', taxable: false });
});

describe('status and payability', () => {
  it('counts the last day as terminated, yet pays on it', () => {
    const employee = { release_date: '2025-03-14', is_active: 1 };
    expect(employeeStatus(employee, '2025-03-13')).toBe('active');
    expect(employeeStatus(employee, '2025-03-14')).toBe('terminated');
    expect(isPayableOn(employee, '2025-03-14')).toBe(true);
    expect(isPayableOn(employee, '2025-03-15')).toBe(false);
    expect(employeeStatus({ release_date: null, is_active: 0 }, '2025-03-14')).toBe('inactive');
  });

  it('names the missing payroll details in order', () => {
    expect(missingPayrollDetails({ ssn: ' ', address: '1 Main St', filing_status: null })).toEqual(['SSN', 'filing status', 'pay schedule', 'hire date']);
  });

  it('finds an employee only when every word of the search occurs', () => {
    const employee = { name: 'Ann Lee', job_title: 'Baker', email: 'ann@example.test' };
    expect(matchesEmployeeSearch(employee, 'baker ann')).toBe(true);
    expect(matchesEmployeeSearch(employee, 'baker bob')).toBe(false);
  });
});

describe('saveEmployee', () => {
  beforeEach(() => resetDatabaseForTests());

  function backEnd(existingPayee: { id: number }[], saveTogether: (args: Record<string, unknown>) => unknown) {
    let nextId = 500;
    return fakeSelects(
      [
        [/FROM payees WHERE name/, existingPayee],
        [/FROM employee_pay_items/, [{ id: 31, kind: 'hourly', name: 'Regular', rate: 2000 }, { id: 32, kind: 'bonus', name: 'Bonus', rate: null }]],
      ],
      {
        new_row_id: () => nextId++,
        save_together: saveTogether,
        // A stand-in of the back end's sealing: the value's last four kept as its hint.
        secure_encrypt: ({ values }) => (values as (string | null)[]).map((v) => (v ? `enc1:c2VhbGVk:${v.replace(/\D/g, '').slice(-4)}` : v)),
      },
    );
  }

  it('reuses a payee of the same name, writes the SSN protected, and replaces pay items', async () => {
    const back = backEnd([{ id: 40 }], () => []);
    const values = employeeFormValues(
      form({ ssn: '123456789' }, { payItems: [{ id: 31, kind: 'hourly', name: '', rate: '25', taxable: true }, newPayItemRow('overtime')] }),
    );
    await expect(saveEmployee(null, values)).resolves.toBe(40);
    expect(back.callsOf('secure_encrypt')).toEqual([{ values: ['123-45-6789', null, null] }]);
    const writes = back.callsOf('save_together')[0].writes as { sql: string; params: unknown[] }[];
    expect(writes.map((w) => w.sql.split(' ').slice(0, 3).join(' '))).toEqual([
      'UPDATE payees SET',
      'INSERT INTO employees',
      'DELETE FROM employee_pay_items',
      'UPDATE employee_pay_items SET',
      'INSERT INTO employee_pay_items',
    ]);
    expect(writes[1].params.slice(0, 8)).toEqual([40, null, null, null, null, null, null, 'enc1:c2VhbGVk:6789']);
    expect(writes[2].params).toEqual([32]);
    expect(writes[3].params).toEqual(['hourly', 'Regular', 2500, 1, 0, 31]);
    expect(writes[4].params).toEqual(['overtime', 'Overtime', null, 1, 1, 40, 500]);
  });

  it('names the payee whose name is taken', async () => {
    backEnd([], () => {
      throw 'UNIQUE constraint failed: payees.name';
    });
    await expect(saveEmployee(40, employeeFormValues(form({}, { name: 'Bo Chen' })))).rejects.toBe('There\'s already a payee named "Bo Chen".');
  });
});
