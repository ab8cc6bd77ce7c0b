import { describe, expect, test } from 'vitest';
import { billPaymentsOut, cashFlowSeries, compactDollars, expectedByMonth, lastMonths, niceTicks, percentChange } from './chartMath';
import { rowsInRange } from '../CashFlowCard';

describe('chart scales and labels', () => {
  test.each([
    [0, [0, 2500, 5000, 7500, 10000]],
    [9_000, [0, 2500, 5000, 7500, 10000]],
    [123_456, [0, 50_000, 100_000, 150_000]],
    [1_000_000, [0, 250_000, 500_000, 750_000, 1_000_000]],
  ])('ticks up to %i', (max, ticks) => {
    expect(niceTicks(max)).toEqual(ticks);
  });

  test.each([
    [120_000_000, '$1.2M'],
    [1_230_000, '$12.3k'],
    [1_000_000, '$10k'],
    [1_249, '$12'],
    [-1_230_000, '-$12.3k'],
    [0, '$0'],
  ])('%i cents reads %s', (cents, text) => {
    expect(compactDollars(cents)).toBe(text);
  });

  test('percent change needs a base', () => {
    expect(percentChange(150, -100)).toBe(250);
    expect(percentChange(5, 0)).toBeNull();
  });
});

describe('cash flow series', () => {
  test('an invoice due two months ago is expected this month and overdue', () => {
    const months = expectedByMonth([{ date: '2026-01-20', amount: 500 }, { date: '2026-03-20', amount: 100 }, { date: '2026-04-02', amount: 0 }], '2026-03-15');
    expect(months.get('2026-03')).toEqual({ amount: 600, overdue: 500 });
    expect(months.size).toBe(1);
  });

  test('a bill of 500.00 with a scheduled payment of 200.00 expects 200.00 then 300.00 on its due date', () => {
    expect(
      billPaymentsOut([{ id: 1, date: '2026-03-01', due_date: '2026-04-30', total: 50_000, paid: 0 }], [{ bill_id: 1, pay_date: '2026-04-10', amount: 20_000 }]),
    ).toEqual([
      { date: '2026-04-10', amount: 20_000 },
      { date: '2026-04-30', amount: 30_000 },
    ]);
  });

  test('past months take their flows; trailing upcoming months with nothing expected are dropped; ranges keep upcoming rows', () => {
    const rows = cashFlowSeries(lastMonths('2026-03-15', 4), [{ month: '2026-02', cash_in: 900, cash_out: 300 }], {
      today: '2026-03-15',
      upcomingMonths: 3,
      in: [{ date: '2026-04-10', amount: 50 }],
      out: [],
    });
    expect(rows.map((r) => [r.month, r.net, r.upcoming])).toEqual([
      ['2025-12', 0, false],
      ['2026-01', 0, false],
      ['2026-02', 600, false],
      ['2026-03', 0, false],
      ['2026-04', 0, true],
    ]);
    expect(rowsInRange(rows, 'quarter', '2026-03-15').map((r) => r.month)).toEqual(['2026-01', '2026-02', '2026-03', '2026-04']);
    expect(rowsInRange(rows, 'year', '2026-03-15').map((r) => r.month)).toEqual(['2026-01', '2026-02', '2026-03', '2026-04']);
  });
});
