import { describe, expect, it } from 'vitest';
import type { PayItem, PaycheckSheet } from './model';
import { buildPaycheck, fillHoursFromTime, newPaycheckSheet, refreshSheetPay, sheetFromLines, type StubLine } from './sheets';

const ann = { id: 7, name: 'Ann Lee', schedule: null };
const accounts = { wages: 61, taxes: 62, liabilities: 23 };
const item = (id: number, kind: PayItem['kind'], name: string, rate: number | null): PayItem => ({ id, kind, name, rate });

function blank(extra: Partial<PaycheckSheet> = {}): PaycheckSheet {
  return { ...newPaycheckSheet(ann, [], 'weekly'), ...extra };
}

describe('newPaycheckSheet', () => {
  it.each([
    ['a yearly salary on a weekly schedule prefills a 52nd', 'weekly', '1,000.00'],
    ['on a monthly schedule, a 12th rounded to the cent', 'monthly', '4,333.33'],
  ] as const)('%s', (_, frequency, amount) => {
    const salary = item(1, 'salary', 'Salary', 5200000);
    const s = newPaycheckSheet({ ...ann, schedule: frequency }, [salary], 'biweekly');
    expect(s.earnings).toEqual([{ payItemId: 1, kind: 'salary', label: 'Salary', rate: null, hours: '', amount }]);
  });

  it('leaves hourly amounts for hours, and a per-paycheck item without a rate blank', () => {
    const s = newPaycheckSheet(ann, [item(1, 'hourly', 'Regular', 2250), item(2, 'bonus', 'Bonus', null), item(3, 'commission', 'Commission', 10000)], 'weekly');
    expect(s.earnings.map((e) => [e.rate, e.amount])).toEqual([
      [2250, ''],
      [null, ''],
      [null, '100.00'],
    ]);
  });
});

describe('buildPaycheck', () => {
  const paid = blank({
    earnings: [
      { payItemId: 1, kind: 'hourly', label: 'Regular', rate: 2000, hours: '40', amount: '800.00' },
      { payItemId: 2, kind: 'bonus', label: 'Bonus', rate: null, hours: '', amount: '0' },
      { payItemId: 3, kind: 'overtime', label: 'Overtime', rate: 3000, hours: '2', amount: '' },
      { payItemId: 4, kind: 'reimbursement', label: 'Mileage', rate: null, hours: '', amount: '25.00' },
    ],
    employeeTaxes: { federal_income: '80.00', social_security: '49.60', medicare: '11.60' },
    employerTaxes: { social_security: '49.60', medicare: '11.60', futa: '4.80' },
    deductions: [
      { label: ' Health ', amount: '30.00', beforeFica: true },
      { label: '', amount: '10.00', beforeFica: false },
    ],
  });

  it('turns a sheet into stub lines in stub order and a balanced entry', () => {
    const built = buildPaycheck(paid, accounts, 10);
    expect(built.errors).toEqual([]);
    expect(built.lines.map((l) => [l.type, l.code, l.label, l.hours, l.amount])).toEqual([
      ['earning', 'hourly', 'Regular', 40, 80000],
      ['reimbursement', 'reimbursement', 'Mileage', null, 2500],
      ['employee_tax', 'federal_income', 'Federal income tax', null, 8000],
      ['employee_tax', 'social_security', 'Social Security', null, 4960],
      ['employee_tax', 'medicare', 'Medicare', null, 1160],
      ['deduction', 'before_fica', 'Health', null, 3000],
      ['deduction', 'other', 'Deduction', null, 1000],
      ['employer_tax', 'futa', 'Federal unemployment (FUTA)', null, 480],
      ['employer_tax', 'social_security', 'Social Security', null, 4960],
      ['employer_tax', 'medicare', 'Medicare', null, 1160],
    ]);
    expect([built.gross, built.reimbursements, built.employeeTaxes, built.deductions, built.employerTaxes, built.net]).toEqual([
      80000, 2500, 14120, 4000, 6600, 64380,
    ]);
    expect(built.splits).toEqual([
      { accountId: 61, amount: 82500, memo: 'Gross pay' },
      { accountId: 62, amount: 6600, memo: 'Employer taxes' },
      { accountId: 10, amount: -64380, memo: 'Net pay' },
      { accountId: 23, amount: -24720, memo: 'Taxes and deductions owed' },
    ]);
    expect(built.splits.reduce((t, s) => t + s.amount, 0)).toBe(0);
  });

  it('pays a sheet of only a reimbursement through the wages account, with gross 0', () => {
    const built = buildPaycheck(blank({ earnings: [{ payItemId: null, kind: 'reimbursement', label: 'Mileage', rate: null, hours: '', amount: '40' }] }), accounts, 10);
    expect(built.errors).toEqual([]);
    expect(built.gross).toBe(0);
    expect(built.splits).toEqual([
      { accountId: 61, amount: 4000, memo: 'Gross pay' },
      { accountId: 10, amount: -4000, memo: 'Net pay' },
    ]);
  });

  it.each([
    [
      'no pay (hours with an amount of 0 make no line)',
      blank({ earnings: [{ payItemId: 1, kind: 'hourly', label: 'Regular', rate: 2000, hours: '8', amount: '0.00' }] }),
      10,
      ['Ann Lee has no pay. Enter hours or an amount, or leave them out of this payroll.'],
    ],
    [
      'taxes above pay, and no pay-from account',
      blank({
        earnings: [{ payItemId: null, kind: 'other', label: 'Other pay', rate: null, hours: '', amount: '10' }],
        employeeTaxes: { federal_income: '20' },
      }),
      null,
      ["Ann Lee's taxes and deductions are more than their pay.", 'Choose the account paychecks are paid from.'],
    ],
    [
      'amounts and hours that do not read',
      blank({
        earnings: [{ payItemId: null, kind: 'hourly', label: 'Regular', rate: 2000, hours: 'eight', amount: '100' }],
        employeeTaxes: { state_income: '-3' },
        employerTaxes: { suta: 'abc' },
        deductions: [{ label: '', amount: '?', beforeFica: false }],
      }),
      10,
      [
        "Check Ann Lee's Regular hours.",
        "Check Ann Lee's State income tax withheld: enter an amount like 125.00.",
        "Check Ann Lee's deduction: enter an amount like 125.00.",
        "Check Ann Lee's employer State unemployment (SUTA): enter an amount like 125.00.",
      ],
    ],
  ])('reports %s', (_, sheet, payFrom, errors) => {
    expect(buildPaycheck(sheet, accounts, payFrom).errors).toEqual(errors);
  });
});

describe('sheetFromLines', () => {
  const items = [item(1, 'hourly', 'Regular', 2200), item(2, 'bonus', 'Bonus', null), item(3, 'overtime', 'Overtime', null)];
  const lines: StubLine[] = [
    { type: 'earning', code: 'hourly', label: 'Regular', payItemId: 1, hours: 40, amount: 80000 },
    { type: 'earning', code: 'overtime', label: 'OT', payItemId: null, hours: 3, amount: 10000 },
    { type: 'earning', code: 'tips', label: 'Tips', payItemId: null, hours: null, amount: 500 },
    { type: 'employee_tax', code: 'medicare', label: 'Medicare', payItemId: null, hours: null, amount: 1160 },
    { type: 'employer_tax', code: 'medicare', label: 'Medicare', payItemId: null, hours: null, amount: 1200 },
    { type: 'employee_tax', code: 'social_security', label: 'Social Security', payItemId: null, hours: null, amount: 4960 },
    { type: 'employer_tax', code: 'social_security', label: 'Social Security', payItemId: null, hours: null, amount: 4960 },
    { type: 'deduction', code: 'before_fica', label: 'Health', payItemId: null, hours: null, amount: 3000 },
  ];
  const saved = { employeeId: 7, name: 'Ann Lee', id: 501, reference: '1042' };

  it('reads a saved stub back, with the unused pay items after it and typed employer amounts kept', () => {
    const s = sheetFromLines(saved, lines, items, false);
    expect(s.earnings.map((e) => [e.payItemId, e.kind, e.label, e.rate, e.hours, e.amount])).toEqual([
      [1, 'hourly', 'Regular', 2200, '40', '800.00'],
      [null, 'overtime', 'OT', 3333, '3', '100.00'],
      [null, 'other', 'Tips', null, '', '5.00'],
      [2, 'bonus', 'Bonus', null, '', ''],
      [3, 'overtime', 'Overtime', null, '', ''],
    ]);
    expect(s.employeeEdited).toEqual([]);
    expect(s.employerEdited).toEqual(['medicare']);
    expect(s.deductions).toEqual([{ label: 'Health', amount: '30.00', beforeFica: true }]);
    expect([s.id, s.reference]).toEqual([501, '1042']);
  });

  it('copies without the id and the reference', () => {
    const s = sheetFromLines(saved, lines, items, true);
    expect([s.id, s.reference]).toEqual([null, '']);
  });
});

describe('refreshSheetPay', () => {
  const oldItems = [item(1, 'hourly', 'Regular', 2000), item(2, 'salary', 'Salary', 5200000), item(3, 'bonus', 'Bonus', null)];
  const sheet = {
    ...newPaycheckSheet(ann, oldItems, 'weekly'),
    earnings: [
      { payItemId: 1, kind: 'hourly' as const, label: 'Regular', rate: 2000, hours: '10', amount: '200.00' },
      { payItemId: 2, kind: 'salary' as const, label: 'Salary', rate: null, hours: '', amount: '1,000.00' },
      { payItemId: 3, kind: 'bonus' as const, label: 'Bonus', rate: null, hours: '', amount: '50.00' },
    ],
  };

  it('re-prices typed hours at a new rate, refreshes untouched defaults and keeps typed pay whose item is gone', () => {
    const newItems = [item(1, 'hourly', 'Regular pay', 2500), item(2, 'salary', 'Salary', 6240000), item(4, 'commission', 'Commission', 3000)];
    const s = refreshSheetPay(sheet, { ...ann, name: 'Ann Lee-Park' }, oldItems, newItems, 'weekly');
    expect(s.name).toBe('Ann Lee-Park');
    expect(s.earnings.map((e) => [e.payItemId, e.label, e.rate, e.hours, e.amount])).toEqual([
      [1, 'Regular pay', 2500, '10', '250.00'],
      [2, 'Salary', null, '', '1,200.00'],
      [4, 'Commission', null, '', '30.00'],
      [null, 'Bonus', null, '', '50.00'],
    ]);
  });
});

describe('fillHoursFromTime', () => {
  const hourly = (hours: string, amount = '') =>
    blank({ earnings: [{ payItemId: 1, kind: 'hourly', label: 'Regular', rate: 2000, hours, amount }] });

  it.each([
    ['fills blank hours and the amount', hourly(''), '12.5', null, '12.5', '250.00'],
    ['replaces hours filled from time before', hourly('10', '200.00'), '12', '10', '12', '240.00'],
    ['keeps hours the user typed', hourly('9', '180.00'), '12', '10', '9', '180.00'],
    ['blanks the amount when time has no hours any more', hourly('10', '200.00'), '', '10', '', ''],
  ])('%s', (_, sheet, hours, earlier, expectedHours, expectedAmount) => {
    const s = fillHoursFromTime(sheet, hours, earlier);
    expect([s.earnings[0].hours, s.earnings[0].amount]).toEqual([expectedHours, expectedAmount]);
  });

  it('leaves a sheet without an hourly earning alone', () => {
    const s = blank({ earnings: [{ payItemId: 2, kind: 'salary', label: 'Salary', rate: null, hours: '', amount: '1,000.00' }] });
    expect(fillHoursFromTime(s, '40', null)).toBe(s);
  });
});
