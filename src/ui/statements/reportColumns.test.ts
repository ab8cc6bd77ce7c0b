import { describe, expect, it } from 'vitest';
import {
  balanceSheetColumns,
  budgetColumns,
  columnCells,
  customizationChips,
  DEFAULT_REPORT_CUSTOMIZATION as DEFAULT,
  datasetFilter,
  formatRatio,
  mergeDatasets,
  pageColumns,
  periodColumns,
  previousPeriod,
  profitLossColumns,
  rangeLabel,
  sameDayLastYear,
  shortDateLabel,
  wholeMonths,
  type Column,
  type ReportCustomization,
} from './reportColumns';

describe('periodColumns', () => {
  it('clips fiscal quarters to the range', () => {
    expect(periodColumns('2025-11-15', '2026-02-10', 'quarter', 1)).toEqual([
      { label: 'Q4 2025', from: '2025-11-15', to: '2025-12-31' },
      { label: 'Q1 2026', from: '2026-01-01', to: '2026-02-10' },
    ]);
  });

  it('names fiscal years by the year they end in', () => {
    expect(periodColumns('2025-01-01', '2025-12-31', 'year', 7)).toEqual([
      { label: 'FY 2025', from: '2025-01-01', to: '2025-06-30' },
      { label: 'FY 2026', from: '2025-07-01', to: '2025-12-31' },
    ]);
  });

  it.each([
    ['2026-03-01', '2026-05-31', 'quarter', 7, ['FQ3 2026', 'FQ4 2026']],
    ['2026-01-01', '2026-03-31', 'month', 1, ['Jan 2026', 'Feb 2026', 'Mar 2026']],
    ['2025-12-01', '2026-01-31', 'year', 1, ['2025', '2026']],
  ] as const)('%s to %s by %s (fiscal start %i) is labelled %j', (from, to, unit, start, labels) => {
    expect(periodColumns(from, to, unit, start).map((p) => p.label)).toEqual(labels);
  });
});

describe('comparison ranges and labels', () => {
  it.each([
    ['2025-03-01', '2025-05-31', '2024-12-01', '2025-02-28'],
    ['2025-03-10', '2025-03-19', '2025-02-28', '2025-03-09'],
  ])('the previous period of %s to %s is %s to %s', (from, to, pFrom, pTo) => {
    expect(previousPeriod(from, to)).toEqual({ from: pFrom, to: pTo });
  });

  it('counts whole months and moves back a year', () => {
    expect(wholeMonths('2025-03-01', '2025-05-31')).toBe(3);
    expect(wholeMonths('2025-03-01', '2025-05-30')).toBeNull();
    expect(sameDayLastYear('2024-02-29')).toBe('2023-02-28');
  });

  it('labels ranges with an en dash', () => {
    expect(rangeLabel('2025-01-01', '2025-03-31')).toBe('Jan 1 – Mar 31, 2025');
    expect(rangeLabel('2024-12-01', '2025-01-31')).toBe('Dec 1, 2024 – Jan 31, 2025');
    expect(shortDateLabel('2025-01-05')).toBe('Jan 5, 2025');
  });
});

describe('profitLossColumns', () => {
  it('adds an untagged dataset and a total when columns are by project', () => {
    const { datasets, columns } = profitLossColumns('2025-01-01', '2025-12-31', { ...DEFAULT, columnsBy: 'project' }, 1, {
      project: [{ id: 4, name: 'Roof' }],
    });
    expect(columns.map((c) => [c.key, c.label, c.data])).toEqual([
      ['t0', 'Roof', 0],
      ['t1', 'No project', 1],
      ['total', 'Total', 2],
    ]);
    expect(datasets[1].tag).toEqual({ column: 'project_id', id: null });
    expect(datasetFilter({ ...DEFAULT, tags: { track1: 9 } }, datasets[0])).toEqual({ track1_id: 9, project_id: 4 });
  });

  it('compares with the previous year, with % of income', () => {
    const { datasets, columns } = profitLossColumns('2025-01-01', '2025-03-31', {
      ...DEFAULT,
      compareTo: 'previous-year',
      percentOfIncome: true,
    });
    expect(datasets[1]).toEqual({ from: '2024-01-01', to: '2024-03-31' });
    expect(columns.map((c) => c.key)).toEqual(['cur', 'cur-pct', 'cmp', 'cmp-pct', 'chg', 'pchg']);
    expect(columns[2].label).toBe('Jan 1 – Mar 31, 2024');
  });

  it('gives one Amount column by default and no total for a single period', () => {
    expect(profitLossColumns('2025-01-01', '2025-01-31', DEFAULT).columns.map((c) => c.label)).toEqual(['Amount']);
    expect(profitLossColumns('2025-01-01', '2025-01-31', { ...DEFAULT, columnsBy: 'month' }).columns.map((c) => c.key)).toEqual(['p0']);
  });
});

describe('budget and balance sheet columns', () => {
  it('groups actual, budget, over and % of budget per period and adds a Total', () => {
    const { datasets, columns } = budgetColumns('2025-01-01', '2025-02-28', { ...DEFAULT, columnsBy: 'month' });
    expect(datasets).toHaveLength(6);
    expect(datasets[1].budget).toBe(true);
    expect(columns.slice(0, 4).map((c) => [c.key, c.label, c.group])).toEqual([
      ['p0-actual', 'Actual', 'Jan 2025'],
      ['p0-budget', 'Budget', 'Jan 2025'],
      ['p0-over', 'Over budget', 'Jan 2025'],
      ['p0-pct', '% of budget', 'Jan 2025'],
    ]);
    expect(columns.at(-1)?.key).toBe('total-pct');
  });

  it('compares a balance sheet with the end of the last fiscal year', () => {
    const { datasets, columns } = balanceSheetColumns('2026-03-15', { ...DEFAULT, compareTo: 'previous-year' }, 7);
    expect(datasets).toEqual([
      { from: null, to: '2026-03-15' },
      { from: null, to: '2025-06-30' },
    ]);
    expect(columns.map((c) => c.label)).toEqual(['Mar 15, 2026', 'Jun 30, 2025', '$ change', '% change']);
    expect(balanceSheetColumns('2026-03-15', { ...DEFAULT, compareTo: 'previous-period' }).datasets[1].to).toBe('2026-02-28');
  });
});

describe('pageColumns', () => {
  const plain = (n: number): Column[] => Array.from({ length: n }, (_, i) => ({ kind: 'amount', key: `c${i}`, label: '', data: i }));

  it('splits fourteen ungrouped columns into 12 and 2', () => {
    expect(pageColumns(plain(14)).map((p) => p.length)).toEqual([12, 2]);
  });

  it('never splits a group', () => {
    const { columns } = budgetColumns('2025-01-01', '2025-04-30', { ...DEFAULT, columnsBy: 'month' });
    const pages = pageColumns(columns);
    expect(pages.map((p) => p.length)).toEqual([12, 8]);
    for (const page of pages) expect(new Set(page.map((c) => c.group)).size * 4).toBe(page.length);
  });
});

describe('cells, ratios and merging', () => {
  it('formats ratios with one decimal and a true minus sign', () => {
    expect(formatRatio(-0.05)).toBe('−5.0%');
    expect(formatRatio(0.1234)).toBe('12.3%');
    expect(formatRatio(null)).toBe('—');
    expect(formatRatio(Infinity)).toBe('—');
  });

  it('rounds a half the same way whatever its sign', () => {
    // 5,000.00 falling to 4,687.50 is −6.25%, as far from −6.2% as from −6.3%.
    expect(formatRatio(-312.5 / 5000)).toBe('−6.3%');
    expect(formatRatio(312.5 / 5000)).toBe('6.3%');
    expect(formatRatio(-0.00049)).toBe('0.0%');
  });

  it('shows a percent change against zero as no value', () => {
    const columns: Column[] = [
      { kind: 'change', key: 'chg', label: '', a: 0, b: 1 },
      { kind: 'percent-change', key: 'pchg', label: '', a: 0, b: 1 },
      { kind: 'percent-of-income', key: 'pct', label: '', data: 0 },
    ];
    expect(columnCells(columns, [500, 0], [1000])).toEqual([{ money: 500 }, { ratio: null }, { ratio: 0.5 }]);
    expect(columnCells(columns, [50, -100], [0])).toEqual([{ money: 150 }, { ratio: 1.5 }, { ratio: null }]);
  });

  it('merges lines by key, accounts by name (numbers as numbers), derived lines last', () => {
    const merged = mergeDatasets([
      { lines: [{ key: 'a10', accountId: 10, name: 'Rent 10', amount: 1 }, { key: 'net', name: 'Net', amount: 9 }], total: 5 },
      { lines: [{ key: 'a2', accountId: 2, name: 'rent 9', amount: 3 }, { key: 'a10', accountId: 10, name: 'Rent 10', amount: 4 }], total: 7 },
    ]);
    expect(merged.lines.map((l) => [l.key, l.amounts])).toEqual([
      ['a2', [0, 3]],
      ['a10', [1, 4]],
      ['net', [9, 0]],
    ]);
    expect(merged.totals).toEqual([5, 7]);
  });
});

describe('customizationChips', () => {
  it('lists what differs from the default, in order', () => {
    const chips = customizationChips(
      { ...DEFAULT, basis: 'cash', compareTo: 'previous-year', percentOfIncome: true, showZero: true, hideColumns: ['chg'], hideTotals: true },
      'pl',
    );
    expect(chips.map((c) => c.label)).toEqual(['Cash basis', 'vs. last year', '% of income', 'Showing zero rows', '1 column hidden', 'No totals']);
  });

  it.each([
    [{ columnsBy: 'track2' as const }, 'pl', ['By category']],
    [{ columnsBy: 'month' as const, compareTo: 'previous-year' as const }, 'pl', ['By month']],
    [{ compareTo: 'previous-period' as const }, 'bs', ['vs. last month end']],
    [{ columnsBy: 'quarter' as const, dollarChange: false, percentChange: false }, 'bva', ['By quarter', 'No over budget', 'No % of budget']],
    [{ hideColumns: ['a', 'b'] }, 'bs', ['2 columns hidden']],
  ] as const)('%j on %s gives %j', (changes, kind, labels) => {
    expect(customizationChips({ ...DEFAULT, ...(changes as Partial<ReportCustomization>) }, kind).map((c) => c.label)).toEqual(labels);
  });
});
