import { describe, expect, test } from 'vitest';
import { cashFlowMonths, cashFlowSeries, expectedBillOutflows, expectedByMonth, rowsInRange } from './cashFlow';

describe('expected bill outflows', () => {
  const bill = (id: number, total: number, paid = 0, due_date: string | null = '2026-04-30') => ({ id, date: '2026-03-01', due_date, total, paid });
  test.each([
    ['no plan: the whole open amount on the due date', [bill(1, 500_00)], [], [{ date: '2026-04-30', amount: 500_00 }]],
    [
      'a plan of 200.00 on a bill of 500.00: the plan, then the rest on the due date',
      [bill(1, 500_00)],
      [{ bill_id: 1, pay_date: '2026-04-10', amount: 200_00 }],
      [
        { date: '2026-04-10', amount: 200_00 },
        { date: '2026-04-30', amount: 300_00 },
      ],
    ],
    [
      'plans beyond the open amount are cut to it, in their order',
      [bill(1, 500_00, 200_00)],
      [
        { bill_id: 1, pay_date: '2026-04-05', amount: 250_00 },
        { bill_id: 1, pay_date: '2026-04-20', amount: 250_00 },
      ],
      [
        { date: '2026-04-05', amount: 250_00 },
        { date: '2026-04-20', amount: 50_00 },
      ],
    ],
    ['no due date: the bill date', [bill(1, 80_00, 0, null)], [], [{ date: '2026-03-01', amount: 80_00 }]],
    ['another bill’s plan changes nothing', [bill(1, 80_00)], [{ bill_id: 2, pay_date: '2026-04-01', amount: 80_00 }], [{ date: '2026-04-30', amount: 80_00 }]],
  ])('%s', (_name, bills, scheduled, expected) => expect(expectedBillOutflows(bills, scheduled)).toEqual(expected));
});

describe('cash flow series', () => {
  test('an invoice overdue since last year is expected money in this month, and overdue', () => {
    const months = expectedByMonth([{ date: '2025-11-20', amount: 500 }, { date: '2026-03-20', amount: 100 }, { date: '2026-04-02', amount: 0 }], '2026-03-15');
    expect(months.get('2026-03')).toEqual({ amount: 600, overdue: 500 });
    expect(months.size).toBe(1);
  });

  test('past months take their flows; upcoming rows carry only what is expected; trailing empty ones are dropped', () => {
    const rows = cashFlowSeries(['2026-01', '2026-02', '2026-03'], [{ month: '2026-02', cash_in: 900, cash_out: 300 }], {
      today: '2026-03-15',
      in: [{ date: '2026-04-10', amount: 50 }],
      out: [{ date: '2026-03-01', amount: 70 }],
    });
    expect(rows.map((r) => [r.month, r.cashIn, r.cashOut, r.net, r.expectedIn, r.expectedOut, r.overdueOut, r.upcoming])).toEqual([
      ['2026-01', 0, 0, 0, 0, 0, 0, false],
      ['2026-02', 900, 300, 600, 0, 0, 0, false],
      ['2026-03', 0, 0, 0, 0, 70, 70, false],
      ['2026-04', 0, 0, 0, 50, 0, 0, true],
    ]);
  });

  test.each([
    // Books started this month: one past month, read from the start day.
    ['2026-03-15', '2026-03-04', ['2026-03'], '2026-03-04'],
    ['2026-03-15', '2026-01-01', ['2026-01', '2026-02', '2026-03'], '2026-01-01'],
    ['2026-03-15', null, 12, '2025-04-01'],
    ['2026-03-15', '2020-06-30', 12, '2025-04-01'],
  ])('on %s with books from %s', (today, booksStart, months, start) => {
    const found = cashFlowMonths(today, booksStart);
    if (typeof months === 'number') expect(found.months).toHaveLength(months);
    else expect(found.months).toEqual(months);
    expect(found.start).toBe(start);
  });

  test.each([
    ['6', ['2025-10', '2025-11', '2025-12', '2026-01', '2026-02', '2026-03']],
    ['12', 12],
    ['year', ['2026-01', '2026-02', '2026-03']],
    ['quarter', ['2026-01', '2026-02', '2026-03']],
    ['nonsense', 6],
  ])('the range %s keeps its past months and every upcoming one', (range, past) => {
    const { months } = cashFlowMonths('2026-03-15', null);
    const rows = cashFlowSeries(months, [], { today: '2026-03-15', in: [{ date: '2026-05-01', amount: 1 }], out: [] });
    const kept = rowsInRange(rows, range, '2026-03-15');
    const keptPast = kept.filter((r) => !r.upcoming).map((r) => r.month);
    if (typeof past === 'number') expect(keptPast).toHaveLength(past);
    else expect(keptPast).toEqual(past);
    expect(kept.filter((r) => r.upcoming).map((r) => r.month)).toEqual(['2026-04', '2026-05']);
  });
});
