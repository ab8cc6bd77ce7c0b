import { describe, expect, test } from 'vitest';
import { parseMoney } from '../format';
import {
  budgetCsv,
  addMonths,
  budgetRange,
  fiscalYearLabel,
  gridToLines,
  linesToGrid,
  matchBudgetAccount,
  NO_AMOUNTS,
  NO_MONTH_HEADINGS,
  parseBudgetSheet,
  parseMonthHeading,
  prorateBudget,
  shiftYear,
  spreadYearly,
} from './budgetModel';
import { importLines, sheetRows } from './ImportBudgetDialog';
import { parsePercent } from './BudgetEditorPage';

describe('budget months', () => {
  test('a July year is named by its last month and crosses into the next year', () => {
    expect(addMonths('2026-07', 11)).toBe('2027-06');
    expect(addMonths('2026-01', -1)).toBe('2025-12');
    expect(fiscalYearLabel('2026-07')).toBe('FY 2027');
    expect(fiscalYearLabel('2026-01')).toBe('2026');
  });

  test.each([
    [100_000, [8334, 8334, 8334, 8334, 8333, 8333, 8333, 8333, 8333, 8333, 8333, 8333]],
    [-1000, [-84, -84, -84, -84, -83, -83, -83, -83, -83, -83, -83, -83]],
    [5, [1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]],
  ])('spreading %i', (amount, parts) => {
    expect(spreadYearly(amount)).toEqual(parts);
    expect(spreadYearly(amount).reduce((s, p) => s + p, 0)).toBe(amount);
  });

  test('changing the year keeps each amount in its column; lines outside the year are ignored', () => {
    const lines = [
      { accountId: 1, month: '2026-07', amount: 100 },
      { accountId: 1, month: '2027-06', amount: 200 },
      { accountId: 1, month: '2027-07', amount: 999 },
    ];
    const moved = shiftYear(lines, '2026-07', '2027-01');
    expect(moved.map((l) => l.month)).toEqual(['2027-01', '2027-12']);
    expect(gridToLines('2027-01', linesToGrid('2027-01', moved))).toEqual([
      { accountId: 1, month: '2027-01', amount: 100 },
      { accountId: 1, month: '2027-12', amount: 200 },
    ]);
  });

  test.each([
    ['5', 5],
    ['-10', -10],
    ['−3 %', -3],
    ['2.5%', 2.5],
    ['ten', null],
  ])('percent %s', (text, value) => {
    expect(parsePercent(text)).toBe(value);
  });
});

describe('reading a budget sheet', () => {
  test.each([
    ['Jan 2027', '2027-01'],
    ['2027-3', '2027-03'],
    ['2027-03-01', '2027-03'],
    ['3/2027', '2027-03'],
    ['September 26', '2026-09'],
    ['1 Sept. 2026', '2026-09'],
    ["Jul '26", '2026-07'],
    ['  JUN   2027 ', '2027-06'],
    ['Month 2026', null],
    ['13/2026', null],
    ['Total', null],
  ])('heading %s', (text, month) => {
    expect(parseMonthHeading(text)).toBe(month);
  });

  test('a July-to-June sheet starts its budget in July; totals and net rows are skipped', () => {
    const rows = sheetRows(
      [
        'Plan for next year',
        'Account\tJul 2026\tAug 2026\tJun 2027\tTotal',
        '4000 - Sales\t1,000.00\t500\t\t1500',
        'Total Income\t1000\t500\t\t1500',
        'Rent\t(200.00)\t\t300\t',
        'Net Income\t1\t1\t1\t',
        'Notes\t\t\t\t',
      ].join('\n'),
    );
    const sheet = parseBudgetSheet(rows, parseMoney);
    expect(sheet.start).toBe('2026-07');
    expect(sheet.rows.map((r) => [r.account, r.amounts[0], r.amounts[1], r.amounts[11]])).toEqual([
      ['4000 - Sales', 100_000, 50_000, 0],
      ['Rent', -20_000, 0, 30_000],
    ]);
  });

  test('sheets without month headings or amounts say so', () => {
    expect(() => parseBudgetSheet([['Account', 'Amount']], parseMoney)).toThrow(NO_MONTH_HEADINGS);
    expect(() => parseBudgetSheet([['', 'Jan 2027', 'Feb 2027'], ['Total', '1', '2'], ['Rent', '', 'x']], parseMoney)).toThrow(NO_AMOUNTS);
  });

  const accounts = [
    { id: 1, code: '4000', name: 'Sales', type: 'income' },
    { id: 2, code: '6400', name: 'Rent', type: 'expense' },
    { id: 3, code: '1000', name: 'Checking', type: 'asset' },
    { id: 4, code: null, name: 'Office  Supplies', type: 'expense' },
  ];
  test.each([
    ['Sales', 1],
    ['4000 - Sales', 1],
    ['4000 – Anything', 1],
    ['Expenses:Rent', 2],
    ['6400', 2],
    ['office supplies', 4],
    ['Checking', null],
    ['1000', null],
  ])('row %s matches account %s', (name, id) => {
    expect(matchBudgetAccount(name, accounts)).toBe(id);
  });

  test('matched rows add up per account and month; unmatched rows are left out', () => {
    const amounts = (first: number) => [first, ...Array.from({ length: 11 }, () => 0)];
    expect(
      importLines('2027-01', [{ account: 'A', amounts: amounts(5) }, { account: 'B', amounts: amounts(7) }, { account: 'C', amounts: amounts(9) }], [1, 1, null]),
    ).toEqual([{ accountId: 1, month: '2027-01', amount: 12 }]);
  });
});

describe('budget versus actual', () => {
  test('3,100.00 in March prorates to 1,000.00 for March 1–10, in the books’ sign for income', () => {
    const lines = [
      { accountId: 1, month: '2026-03', amount: 310_000 },
      { accountId: 2, month: '2026-03', amount: 310_000 },
      { accountId: 2, month: '2026-04', amount: 999 },
    ];
    const accounts = [
      { id: 1, type: 'expense' },
      { id: 2, type: 'income' },
      { id: 3, type: 'expense' },
    ];
    expect(prorateBudget(lines, accounts, '2026-03-01', '2026-03-10').map((a) => a.balance)).toEqual([100_000, -100_000, 0]);
    expect(prorateBudget(lines, accounts, '2026-02-15', '2026-04-30').map((a) => a.balance)).toEqual([310_000, -310_999, 0]);
  });

  test.each([
    ['year', '2026-05-10', { from: '2026-01-01', to: '2026-12-31' }],
    ['year-to-date', '2026-05-10', { from: '2026-01-01', to: '2026-05-10' }],
    ['year-to-last-month', '2026-05-10', { from: '2026-01-01', to: '2026-04-30' }],
    ['year-to-date', '2027-05-10', { from: '2026-01-01', to: '2026-12-31' }],
    // A year that starts next month shows whole.
    ['year-to-date', '2025-12-10', { from: '2026-01-01', to: '2026-12-31' }],
  ] as const)('%s on %s', (choice, day, range) => {
    expect(budgetRange('2026-01', choice, day)).toEqual(range);
  });
});

test('the exported budget: accounts holding amounts, a total per section that has any, net income last', () => {
  const months = ['2027-01', '2027-02'];
  const rows = budgetCsv(
    months,
    [
      { title: 'Income', total: 'Total income', rows: [{ label: 'Sales', amounts: [100_00, 200_00] }, { label: 'Fees', amounts: [0, 0] }], totals: [100_00, 200_00] },
      { title: 'Expenses', total: 'Total expenses', rows: [{ label: 'Rent', amounts: [0, 0] }], totals: [0, 0] },
    ],
    [100_00, 200_00],
  );
  expect(rows).toEqual([
    ['Section', 'Account', 'Jan 2027', 'Feb 2027', 'Total'],
    ['Income', 'Sales', '100.00', '200.00', '300.00'],
    ['Income', 'Total income', '100.00', '200.00', '300.00'],
    ['', 'Net income', '100.00', '200.00', '300.00'],
  ]);
});
