import { describe, expect, test } from 'vitest';
import { itemRange, itemTitle, moved, newManagementReport, packageRange } from './store';

describe('management report periods', () => {
  test('a package of last month opened in February shows January; a custom one keeps its dates', () => {
    const record = newManagementReport('Acme', '2026-02-10');
    expect(packageRange(record, 1, '2026-02-10')).toEqual({ from: '2026-01-01', to: '2026-01-31' });
    expect(packageRange({ ...record, period: 'custom', from: '2025-05-01', to: '2025-05-31' }, 1, '2026-02-10')).toEqual({ from: '2025-05-01', to: '2025-05-31' });
  });

  test.each([
    ['package', 1, { from: '2026-01-01', to: '2026-01-31' }],
    ['year-to-date', 1, { from: '2026-01-01', to: '2026-01-31' }],
    // A fiscal year starting in April: the year to January began last April.
    ['year-to-date', 4, { from: '2025-04-01', to: '2026-01-31' }],
  ] as const)('%s with the year starting in month %i', (period, fiscalStart, expected) => {
    expect(itemRange({ period }, { from: '2026-01-01', to: '2026-01-31' }, fiscalStart)).toEqual(expected);
  });
});

test('a new package holds its default cover and reports', () => {
  const record = newManagementReport('Acme', '2026-02-10');
  expect(record.cover.title).toBe('Acme Management Report');
  expect(record.reports.map((r) => itemTitle(r, new Map()))).toEqual(['Profit & Loss', 'Profit & Loss YTD', 'Balance Sheet', 'A/R Aging', 'Statement of Cash Flows']);
});

test.each([
  [{ report: 'custom:a', period: 'package' as const }, 'Mine'],
  [{ report: 'custom:gone', period: 'package' as const }, 'Deleted custom report'],
  [{ report: 'custom:gone', period: 'package' as const, title: 'Own title' }, 'Own title'],
])('item title %#', (item, title) => {
  expect(itemTitle({ key: 'k', ...item }, new Map([['a', 'Mine']]))).toBe(title);
});

test('moving swaps with the neighbour and stays inside the list', () => {
  expect(moved(['a', 'b', 'c'], 1, -1)).toEqual(['b', 'a', 'c']);
  expect(moved(['a', 'b', 'c'], 2, 1)).toEqual(['a', 'b', 'c']);
});
