import { describe, expect, test } from 'vitest';
import { balanceCards, balanceSnapshot, comparisonHint, hoursText, monthLine, monthToDate, profitTotals } from './figures';

describe('month to date', () => {
  test.each([
    // The last day of the month compares whole months, by their long names.
    ['2026-03-31', { previousFrom: '2026-02-01', previousTo: '2026-02-28', label: 'March', previousLabel: 'February', whole: true }],
    ['2028-03-31', { previousTo: '2028-02-29', whole: true }],
    ['2026-02-28', { previousFrom: '2026-01-01', previousTo: '2026-01-31', label: 'February', previousLabel: 'January', whole: true }],
    ['2026-03-15', { from: '2026-03-01', to: '2026-03-15', previousTo: '2026-02-15', label: 'Mar 1–15', previousLabel: 'Feb 1–15', whole: false }],
    ['2026-03-01', { previousTo: '2026-02-01', label: 'Mar 1', previousLabel: 'Feb 1' }],
    // The 30th of March: February has no 30th, so it runs to its last day.
    ['2026-03-30', { previousTo: '2026-02-28', label: 'Mar 1–30', previousLabel: 'Feb 1–28', whole: false }],
    ['2028-03-30', { previousTo: '2028-02-29', previousLabel: 'Feb 1–29' }],
    ['2026-01-20', { previousFrom: '2025-12-01', previousTo: '2025-12-20', previousLabel: 'Dec 1–20' }],
  ])('%s', (today, expected) => {
    expect(monthToDate(today)).toMatchObject(expected);
  });

  test.each([
    ['2026-03-15', 'accrual', 'Mar 1–15, compared with Feb 1–15'],
    ['2026-03-31', 'accrual', 'The whole month, compared with February'],
    ['2026-03-01', 'cash', 'Mar 1, compared with Feb 1 · cash basis'],
  ])('the line of %s on the %s basis', (today, basis, line) => {
    expect(monthLine(monthToDate(today), basis)).toBe(line);
  });
});

describe('comparisons', () => {
  test.each([
    [150_00, 100_00, '▲ 50% vs last month'],
    [100_00, 100_00, '▲ 0% vs last month'],
    [40_00, 120_00, '▼ 67% vs last month'],
    // A loss that shrank is a rise, measured against the loss's size.
    [-50_00, -100_00, '▲ 50% vs last month'],
    // Nothing last month: no comparison, even with figures this month.
    [900_00, 0, 'No prior month to compare'],
  ])('%i against %i reads %s', (now, before, hint) => expect(comparisonHint(now, before)).toBe(hint));
});

test('profit totals: income reads positive, the left-out accounts count in neither', () => {
  const balances = [
    { id: 1, type: 'income', balance: -1000_00 },
    { id: 2, type: 'expense', balance: 300_00 },
    { id: 3, type: 'expense', balance: 50_00 },
    { id: 4, type: 'asset', balance: 9_00 },
  ];
  expect(profitTotals(balances, new Set([3]))).toEqual({ income: 1000_00, expenses: 300_00, net: 700_00 });
});

describe('balance cards', () => {
  test('three cards without credit cards; the hints name what is overdue and due within a week', () => {
    const snapshot = balanceSnapshot([
      { subtype: 'bank', total: 12_345_67 },
      { subtype: 'receivable', total: 2_000_00 },
      { subtype: 'payable', total: -750_00 },
    ]);
    expect(balanceCards(snapshot, 500_00, 250_00)).toEqual([
      { id: 'cash', label: 'Cash on hand', value: '$12,345.67', hint: 'Checking and savings' },
      { id: 'receivable', label: 'Owed to you', value: '$2,000.00', hint: '$500.00 overdue' },
      { id: 'payable', label: 'You owe', value: '$750.00', hint: '$250.00 due within a week' },
    ]);
  });

  test('a card total adds the fourth card; nothing overdue or due soon gives the plain hints', () => {
    const cards = balanceCards(balanceSnapshot([{ subtype: 'card', total: -320_00 }]), 0, 0);
    expect(cards.map((c) => [c.label, c.value, c.hint])).toEqual([
      ['Cash on hand', '$0.00', 'Checking and savings'],
      ['Owed to you', '$0.00', 'Accounts receivable'],
      ['You owe', '$0.00', 'Accounts payable'],
      ['Credit cards', '$320.00', 'What you owe on your cards'],
    ]);
  });
});

test.each([
  [90, '1.5'],
  [100, '1.67'],
  [120, '2'],
  [5, '0.08'],
])('%i minutes are %s hours', (minutes, hours) => expect(hoursText(minutes)).toBe(hours));
