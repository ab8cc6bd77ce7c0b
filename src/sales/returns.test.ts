import { describe, expect, it } from 'vitest';
import {
  buildReturns,
  filingSettings,
  MAX_RETURN_PERIODS,
  ordinal,
  periodContaining,
  periodLabel,
  readDueDay,
  type FilingSettings,
  type TaxActivityRow,
  type TaxPaymentRow,
} from './returns';

describe('filing periods', () => {
  it.each([
    ['2025-05-14', 'quarterly', 20, { start: '2025-04-01', end: '2025-06-30', due: '2025-07-20' }],
    ['2025-01-31', 'monthly', 31, { start: '2025-01-01', end: '2025-01-31', due: '2025-02-28' }],
    ['2024-01-05', 'monthly', 31, { start: '2024-01-01', end: '2024-01-31', due: '2024-02-29' }],
    ['2025-02-10', 'quarterly', 31, { start: '2025-01-01', end: '2025-03-31', due: '2025-04-30' }],
    ['2025-12-31', 'monthly', 20, { start: '2025-12-01', end: '2025-12-31', due: '2026-01-20' }],
    ['2025-07-04', 'yearly', 15, { start: '2025-01-01', end: '2025-12-31', due: '2026-01-15' }],
  ] as const)('%s filed %s with due day %i', (date, frequency, dueDay, period) => {
    expect(periodContaining(date, frequency, dueDay)).toEqual(period);
  });

  it('labels periods and due days as the page shows them', () => {
    expect(periodLabel('2025-04-01', 'quarterly')).toBe('Q2 2025');
    expect(periodLabel('2025-05-01', 'monthly')).toBe('May 2025');
    expect(periodLabel('2025-01-01', 'yearly')).toBe('2025');
    expect([1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 31].map(ordinal)).toEqual([
      '1st', '2nd', '3rd', '4th', '11th', '12th', '13th', '21st', '22nd', '23rd', '31st',
    ]);
  });

  it('reads the filing settings with their defaults', () => {
    expect(filingSettings({})).toEqual({ frequency: 'monthly', dueDay: 20, basis: 'accrual', agency: '', start: null });
    expect(
      filingSettings({
        sales_tax_frequency: 'quarterly',
        sales_tax_due_day: '31',
        sales_tax_basis: 'cash',
        sales_tax_agency: 'Virginia Tax',
        sales_tax_start: '2025-04-01',
      }),
    ).toEqual({ frequency: 'quarterly', dueDay: 31, basis: 'cash', agency: 'Virginia Tax', start: '2025-04-01' });
    for (const bad of ['0', '32', '7.5', 'x', ''])
      expect(filingSettings({ sales_tax_due_day: bad, sales_tax_frequency: 'weekly' })).toMatchObject({ dueDay: 20, frequency: 'monthly' });
    expect([' 7.6 ', '0', '45', 'soon', ''].map(readDueDay)).toEqual([8, 1, 31, 20, 20]);
  });
});

describe('buildReturns', () => {
  const quarterly: FilingSettings = { frequency: 'quarterly', dueDay: 20, basis: 'accrual', agency: '', start: null };
  const row = (date: string, tax: number, taxable = tax * 10, rate_id = 1, state: string | null = null): TaxActivityRow => ({
    date,
    rate_id,
    state,
    taxable,
    tax,
  });
  const payment = (period_start: string, amount: number, payment_id = 90): TaxPaymentRow => ({
    period_start,
    date: '2025-07-15',
    payment_id,
    amount,
  });

  it('gathers each period from the first taxed sale to today, newest first, with its status', () => {
    const activity = [
      row('2024-11-02', 300), // Q4 2024: paid in full
      row('2025-02-10', 500), // Q1 2025: partly paid, past due
      row('2025-05-14', 145, 1999),
      row('2025-05-20', 55, 700, 2, 'TX'),
      row('2025-05-21', 10, 100, 2, 'TX'),
    ];
    const payments = [payment('2024-10-01', 300), payment('2025-01-01', 200), payment('2025-01-15', 999)];
    const periods = buildReturns(quarterly, activity, payments, '2025-07-10');
    expect(periods.map((p) => [p.start, p.tax, p.paid, p.balance, p.status])).toEqual([
      ['2025-07-01', 0, 0, 0, 'open'],
      ['2025-04-01', 210, 0, 210, 'due'], // due 2025-07-20
      ['2025-01-01', 500, 200, 300, 'overdue'],
      ['2024-10-01', 300, 300, 0, 'paid'],
    ]);
    expect(periods[1].byRate).toEqual([
      { rate_id: 1, state: null, taxable: 1999, tax: 145 },
      { rate_id: 2, state: 'TX', taxable: 800, tax: 65 },
    ]);
    // A payment recorded for a date that starts no period belongs to none.
    expect(periods[2].payments.map((p) => p.amount)).toEqual([200]);
  });

  it('starts at the setting, else the first payment, and says when nothing was due', () => {
    const fromSetting = buildReturns({ ...quarterly, start: '2025-01-01' }, [row('2025-05-14', 145)], [], '2025-07-10');
    expect(fromSetting.map((p) => [p.start, p.status])).toEqual([
      ['2025-07-01', 'open'],
      ['2025-04-01', 'due'],
      ['2025-01-01', 'none'],
    ]);
    const fromPayment = buildReturns(quarterly, [], [payment('2025-04-01', 50)], '2025-07-10');
    expect(fromPayment.map((p) => [p.start, p.balance, p.status])).toEqual([
      ['2025-07-01', 0, 'open'],
      ['2025-04-01', -50, 'none'],
    ]);
    expect(buildReturns(quarterly, [], [], '2025-07-10')).toEqual([]);
    expect(buildReturns({ ...quarterly, start: '2026-01-01' }, [], [], '2025-07-10')).toEqual([]);
  });

  it('keeps the newest 600 periods', () => {
    const monthly: FilingSettings = { ...quarterly, frequency: 'monthly', start: '1950-01-01' };
    const periods = buildReturns(monthly, [row('1950-03-03', 5), row('2000-02-02', 7)], [], '2025-07-10');
    expect(periods).toHaveLength(MAX_RETURN_PERIODS);
    expect(periods[0].start).toBe('2025-07-01');
    expect(periods[MAX_RETURN_PERIODS - 1].start).toBe('1975-08-01');
    expect(periods.find((p) => p.start === '2000-02-01')?.tax).toBe(7);
  });
});
