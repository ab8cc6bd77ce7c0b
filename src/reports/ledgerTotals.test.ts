import { describe, expect, test } from 'vitest';
import { cutByMonths, type MonthCut } from './ledgerTotals';

describe('a range cut along calendar months', () => {
  test('whole months come from the monthly sums, the cut months day by day', () => {
    const cases: [string | null, string | null, MonthCut | null][] = [
      [null, null, { months: { first: null, last: null }, days: [] }],
      ['2025-01-01', '2025-12-31', { months: { first: '2025-01', last: '2025-12' }, days: [] }],
      [null, '2025-12-31', { months: { first: null, last: '2025-12' }, days: [] }],
      [null, '2025-12-30', { months: { first: null, last: '2025-11' }, days: [{ from: '2025-12-01', to: '2025-12-30' }] }],
      ['2025-03-15', null, { months: { first: '2025-04', last: null }, days: [{ from: '2025-03-15', to: '2025-03-31' }] }],
      ['2025-01-15', '2025-03-10', { months: { first: '2025-02', last: '2025-02' }, days: [{ from: '2025-01-15', to: '2025-01-31' }, { from: '2025-03-01', to: '2025-03-10' }] }],
      // February's last day, in a common year and a leap year.
      ['2025-02-01', '2025-02-28', { months: { first: '2025-02', last: '2025-02' }, days: [] }],
      ['2024-02-01', '2024-02-28', { months: null, days: [{ from: '2024-02-01', to: '2024-02-28' }] }],
      ['2024-02-01', '2024-02-29', { months: { first: '2024-02', last: '2024-02' }, days: [] }],
      // No whole month between: the days alone, once.
      ['2025-01-15', '2025-02-10', { months: null, days: [{ from: '2025-01-15', to: '2025-02-10' }] }],
      ['2025-12-31', '2025-12-31', { months: null, days: [{ from: '2025-12-31', to: '2025-12-31' }] }],
      ['2025-05-01', '2025-04-30', { months: null, days: [{ from: '2025-05-01', to: '2025-04-30' }] }],
      // Across a year's end.
      ['2024-12-02', '2025-01-31', { months: { first: '2025-01', last: '2025-01' }, days: [{ from: '2024-12-02', to: '2024-12-31' }] }],
      // Not a plain day: read line by line.
      ['2025-1-01', null, null],
      [null, '2025-13-01', null],
      ['2025-01-01T00:00', '2025-12-31', null],
    ];
    for (const [from, to, cut] of cases) expect(cutByMonths({ from, to }), `${from} to ${to}`).toEqual(cut);
  });
});
