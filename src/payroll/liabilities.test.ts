import { describe, expect, it } from 'vitest';
import {
  allocatePayments,
  groupFromAccountName,
  isTaxHoldingAccount,
  liabilityReport,
  looksLikePayrollTax,
  openItemsOfGroup,
  owedItem,
  paidForText,
  paycheckAccruals,
  paymentCoverText,
  staleTaxes,
  suggestsPayrollTax,
  type LiabilityGroup,
} from './liabilities';

const owed = owedItem;

describe('paycheckAccruals', () => {
  const stub = [
    { type: 'earning', code: 'hourly', amount: 100000 },
    { type: 'employee_tax', code: 'federal_income', amount: 10000 },
    { type: 'employee_tax', code: 'state_income', amount: 3000 },
    { type: 'deduction', code: 'other', amount: 2000 },
  ];

  it('owes each group of a stub that explains the credit', () => {
    expect(paycheckAccruals('2025-03-07', 15000, stub)).toEqual([
      owed('2025-03-07', 'federal', 10000),
      owed('2025-03-07', 'state', 3000),
      owed('2025-03-07', 'deductions', 2000),
    ]);
  });

  it('owes one "other" item of the whole credit when the entry was edited away from its stub', () => {
    expect(paycheckAccruals('2025-03-07', 15001, stub)).toEqual([owed('2025-03-07', 'other', 15001)]);
    expect(paycheckAccruals('2025-03-07', 500, [])).toEqual([owed('2025-03-07', 'other', 500)]);
  });
});

describe('allocatePayments', () => {
  const items = [
    owed('2025-03-07', 'federal', 30000),
    owed('2025-03-07', 'state', 5000),
    owed('2025-03-07', 'local', 1000),
    owed('2025-03-07', 'deductions', 4000),
    owed('2025-03-14', 'federal', 30000),
    owed('2025-03-14', 'unemployment', 800),
  ];

  it('pays exactly one payroll’s taxes with a payment that names no group', () => {
    const a = allocatePayments(items, [{ date: '2025-03-20', amount: 36000, group: null }]);
    expect(a.applied[0].map((p) => [p.item.date, p.item.group, p.amount])).toEqual([
      ['2025-03-07', 'federal', 30000],
      ['2025-03-07', 'state', 5000],
      ['2025-03-07', 'local', 1000],
    ]);
    expect(paidForText(a.applied[0])).toBe('Taxes, 03/07/2025 payroll');
    expect(a.rows).toEqual([
      { group: 'federal', owed: 30000, oldest: '2025-03-14' },
      { group: 'unemployment', owed: 800, oldest: '2025-03-14' },
      { group: 'deductions', owed: 4000, oldest: '2025-03-07' },
    ]);
    expect(a.total).toBe(34800);
  });

  it('keeps what no item takes as paid ahead, and takes it off the total', () => {
    const a = allocatePayments(items, [{ date: '2025-03-20', amount: 80000, group: null }]);
    expect(a.open).toEqual([]);
    expect(a.paidAhead).toBe(80000 - 70800);
    expect(a.total).toBe(-9200);
  });

  it('lets a payment for deductions pay taxes only after everything else is paid', () => {
    const a = allocatePayments(items, [
      { date: '2025-03-20', amount: 6000, group: 'deductions' },
      { date: '2025-03-21', amount: 60000, group: 'federal' },
    ]);
    expect(a.applied[0].map((p) => [p.item.group, p.amount])).toEqual([
      ['deductions', 4000],
      ['state', 2000],
    ]);
    expect(a.applied[1].map((p) => [p.item.date, p.item.group, p.amount])).toEqual([
      ['2025-03-07', 'federal', 30000],
      ['2025-03-14', 'federal', 30000],
    ]);
    expect(a.rows.map((r) => [r.group, r.owed])).toEqual([
      ['state', 3000],
      ['local', 1000],
      ['unemployment', 800],
    ]);
  });

  it('pays the oldest taxes first with a payment that matches nothing exactly', () => {
    const a = allocatePayments(items, [{ date: '2025-03-20', amount: 31000, group: null }]);
    expect(a.applied[0].map((p) => [p.item.group, p.amount])).toEqual([
      ['federal', 30000],
      ['state', 1000],
    ]);
    expect(paidForText(a.applied[0])).toBe('Taxes, 03/07/2025 payroll');
  });

  it('takes payments in date order, whatever order they are listed in', () => {
    const a = allocatePayments([owed('2025-03-07', 'federal', 100)], [
      { date: '2025-04-01', amount: 100, group: 'federal' },
      { date: '2025-03-10', amount: 100, group: 'federal' },
    ]);
    expect(a.applied.map((parts) => parts.length)).toEqual([0, 1]);
    expect(paidForText(a.applied[0])).toBe("Beyond what's owed");
  });
});

describe('paidForText', () => {
  const part = (group: LiabilityGroup, date = '2025-03-07', notPayroll = false) => ({ item: { group, date, notPayroll } });
  it.each([
    [[part('other')], 'Other payroll liabilities'],
    [[part('deductions')], 'Deductions, 03/07/2025 payroll'],
    [[part('unemployment'), part('unemployment', '2025-03-14')], 'Unemployment, 2 payrolls'],
    [[part('federal'), part('deductions')], 'Taxes and deductions, 03/07/2025 payroll'],
    [[part('federal'), part('state', '2025-03-07', true)], 'Taxes'],
  ])('%#: %s', (parts, text) => {
    expect(paidForText(parts)).toBe(text);
  });
});

describe('paymentCoverText', () => {
  const a = allocatePayments(
    [owed('2025-03-07', 'federal', 30000), owed('2025-03-07', 'deductions', 4000), owed('2025-03-14', 'federal', 30000)],
    [],
  );
  it.each([
    [34000, 'Taxes and deductions, 03/07/2025 payroll'],
    [60000, 'Taxes, 2 payrolls'],
    [4000, 'Deductions, 03/07/2025 payroll'],
    [12345, null],
    [0, null],
    [64001, null],
  ])('%i', (amount, text) => {
    expect(paymentCoverText(amount, '2025-03-20', a)).toBe(text);
  });
});

describe('staleTaxes', () => {
  it('counts federal, state and local taxes left unpaid more than 45 days', () => {
    const a = allocatePayments(
      [owed('2025-01-14', 'federal', 100), owed('2025-01-16', 'state', 50), owed('2025-01-01', 'deductions', 70)],
      [],
    );
    expect(staleTaxes(a, '2025-03-01')).toEqual({ amount: 100, oldest: '2025-01-14' });
    expect(staleTaxes(a, '2025-02-28')).toBeNull();
  });
});

describe('recognising payroll tax payments', () => {
  it.each([
    ['IRS USATAXPYMT 123', 5000, true],
    ['EFTPS DEBIT', 5000, true],
    ['EFTPS DEBIT', 10001, false],
    ['EFTPS DEBIT', 0, false],
    ['STATE WITHHOLDING DEPT', 100, true],
    ['GUSTO TAX 4411', 100, true],
    ['GUSTO NET PAY', 100, false],
    ['TAXES PAYROLLS INC', 100, false],
  ])('%s for %i', (text, amount, suggested) => {
    expect(suggestsPayrollTax(text, amount, 10000)).toBe(suggested);
  });

  it('needs whole words', () => {
    expect(looksLikePayrollTax('ADPX TAX')).toBe(false);
    expect(looksLikePayrollTax('adp tax')).toBe(true);
  });
});

describe('groupFromAccountName', () => {
  it.each([
    ['SUTA payable', 'unemployment'],
    ['940 FUTA', 'unemployment'],
    ['Federal 941 deposits', 'federal'],
    ['Social Security owed', 'federal'],
    ['CA Income Tax', 'state'],
    ['ca income tax', null],
    ['Owed state withholding', 'state'],
    ['Sutter Health', null],
  ])('%s', (name, group) => {
    expect(groupFromAccountName(name)).toBe(group);
  });

  it('recognises a payroll service’s tax holding account', () => {
    expect(isTaxHoldingAccount({ type: 'asset', name: 'Gusto tax holding' })).toBe(true);
    expect(isTaxHoldingAccount({ type: 'liability', name: 'Tax holding' })).toBe(false);
  });
});

it('openItemsOfGroup merges one date and text', () => {
  const open = [
    owed('2025-03-07', 'federal', 100, { transactionId: 1 }),
    owed('2025-03-07', 'federal', 50, { transactionId: 2 }),
    owed('2025-03-07', 'federal', 10, { text: 'Adjustment', notPayroll: true }),
    owed('2025-03-07', 'state', 5),
  ];
  expect(openItemsOfGroup(open, 'federal').map((i) => [i.text, i.amount, i.transactionId])).toEqual([
    ['Payroll', 150, 1],
    ['Adjustment', 10, null],
  ]);
});

describe('liabilityReport', () => {
  const items = [owed('2025-03-07', 'federal', 1000), owed('2025-04-04', 'federal', 2000), owed('2025-04-04', 'state', 300)];
  const payments = [
    { date: '2025-04-10', amount: 1000, group: 'federal' as const },
    { date: '2025-05-01', amount: 2600, group: null },
  ];

  it('shows what was owed, added, paid and owed at the end, with the total', () => {
    const rows = liabilityReport(items, payments, '2025-04-01', '2025-04-30');
    expect(rows.map((r) => [r.label, r.start, r.added, r.paid, r.end])).toEqual([
      ['Federal income tax, Social Security, Medicare', 1000, 2000, 1000, 2000],
      ['State taxes', 0, 300, 0, 300],
      ['Total', 1000, 2300, 1000, 2300],
    ]);
  });

  it('shows a payment beyond what is owed as paid ahead', () => {
    const rows = liabilityReport(items, payments, '2025-05-01', '2025-05-31');
    expect(rows.map((r) => [r.group, r.start, r.added, r.paid, r.end])).toEqual([
      ['federal', 2000, 0, 2000, 0],
      ['state', 300, 0, 300, 0],
      ['paid_ahead', 0, 0, 300, -300],
      ['total', 2300, 0, 2600, -300],
    ]);
  });

  it('answers no rows when nothing moved', () => {
    expect(liabilityReport(items, payments, '2024-01-01', '2024-12-31')).toEqual([]);
  });
});
