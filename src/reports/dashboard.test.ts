import { describe, expect, test } from 'vitest';
import { driftShare, incomeAndExpenses, monthToDate, percentChange, subtypeSummary } from './dashboard';

describe('month to date', () => {
  test.each([
    // The last day of the month compares whole months, by their long names.
    ['2026-03-31', { previousFrom: '2026-02-01', previousTo: '2026-02-28', label: 'March', previousLabel: 'February', whole: true }],
    ['2028-03-31', { previousTo: '2028-02-29', whole: true }],
    ['2026-03-15', { from: '2026-03-01', to: '2026-03-15', previousTo: '2026-02-15', label: 'Mar 1–15', previousLabel: 'Feb 1–15', whole: false }],
    ['2026-03-01', { previousTo: '2026-02-01', label: 'Mar 1', previousLabel: 'Feb 1' }],
    // The 30th of March: February has no 30th, so it runs to its last day.
    ['2026-03-30', { previousTo: '2026-02-28', label: 'Mar 1–30', whole: false }],
    ['2026-01-20', { previousFrom: '2025-12-01', previousTo: '2025-12-20', previousLabel: 'Dec 1–20' }],
  ])('%s', (today, expected) => {
    expect(monthToDate(today)).toMatchObject(expected);
  });
});

test('subtype summary reads what is owed as positive; no card row gives no cards', () => {
  expect(subtypeSummary([{ subtype: 'bank', total: 500_00 }, { subtype: 'payable', total: -120_00 }, { subtype: 'card', total: -30_00 }])).toEqual({
    cash: 500_00,
    receivable: 0,
    payable: 120_00,
    cards: 30_00,
  });
  expect(subtypeSummary([]).cards).toBeNull();
});

test('income and expenses skip the excluded accounts', () => {
  const balances = [
    { id: 1, type: 'income', balance: -1000_00 },
    { id: 2, type: 'expense', balance: 300_00 },
    { id: 3, type: 'expense', balance: 50_00 },
    { id: 4, type: 'asset', balance: 9_00 },
  ];
  expect(incomeAndExpenses(balances, new Set([3]))).toEqual({ income: 1000_00, expenses: 300_00, net: 700_00 });
});

test.each([
  [150, 100, 50],
  [50, -100, 150],
  [0, 0, null],
])('percent change from %i to %i', (now, before, expected) => expect(percentChange(now, before)).toBe(expected));

describe('materials drift', () => {
  const months = (...pairs: [number, number][]) => pairs.map(([estimate, materials]) => ({ estimate, materials }));
  test.each([
    ['10% over every month', months([1000, 1100], [2000, 2200], [1000, 1100]), 0.1],
    ['4% is no drift', months([1000, 1040], [1000, 1040], [1000, 1040]), null],
    ['one way then the other is no drift', months([1000, 1100], [1000, 900], [1000, 1100]), null],
    ['under the estimate reads negative', months([1000, 900], [1000, 900], [1000, 900]), -0.1],
    ['a month without an estimate gives none', months([0, 100], [1000, 1200], [1000, 1200]), null],
  ])('%s', (_name, input, share) => {
    const result = driftShare(input);
    if (share === null) expect(result).toBeNull();
    else expect(result).toBeCloseTo(share, 10);
  });
});
