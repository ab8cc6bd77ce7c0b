import { describe, expect, it } from 'vitest';
import { assignPlLine, compareWithYearSoFar, matchPlLines, monthlyOpeningEntries, parsePlByMonth, readMonthCell } from './plHistory';

const ACCOUNTS = [
  { id: 1, name: 'Sales', type: 'income', code: '4000', subtype: null, account_last4: null, is_active: 1 },
  { id: 2, name: 'Rent', type: 'expense', code: '6100', subtype: null, account_last4: null, is_active: 1 },
  { id: 3, name: 'Office Supplies', type: 'expense', code: '6200', subtype: null, account_last4: null, is_active: 1 },
  { id: 9, name: 'Checking', type: 'asset', code: '1000', subtype: 'bank', account_last4: null, is_active: 1 },
];
const EQUITY = 50;

const REPORT = [
  ['Profit and Loss by Month'],
  ['January - March, 2025'],
  ['', 'Jan 2025', 'Feb 2025', 'Mar 1-20, 2025', 'Total'],
  ['Income', '', '', '', ''],
  ['Income:4000 - Sales', '1,000.00', '500.00', '0.00', '1,500.00'],
  ['Total Income', '1,000.00', '500.00', '0.00', '1,500.00'],
  ['Gross Profit', '1,000.00', '500.00', '0.00', '1,500.00'],
  ['Rent', '400.00', '400.00', '', '800.00'],
  ['Expenses:Office Supplies (old)', '', '25.00', '', '25.00'],
  ['Office Supplies', '', '5.00', '', '5.00'],
  ['Misc Stuff', '', '', '10.00', '10.00'],
  ['Nothing', '0.00', '', '-', '0.00'],
  ['Net Income', '600.00', '70.00', '-10.00', '660.00'],
];

describe('parsePlByMonth', () => {
  it('reads the month columns and the lines, leaving out totals, subtotals and all-zero lines', () => {
    const { months, lines, missingColumns } = parsePlByMonth(REPORT);
    expect(missingColumns).toBe(false);
    expect(months).toEqual([
      { key: '2025-01', end: '2025-01-31', column: 1 },
      { key: '2025-02', end: '2025-02-28', column: 2 },
      { key: '2025-03', end: '2025-03-20', column: 3 },
    ]);
    expect(lines.map((l) => l.name)).toEqual(['Income:4000 - Sales', 'Rent', 'Expenses:Office Supplies (old)', 'Office Supplies', 'Misc Stuff']);
    expect(lines[0].amounts).toEqual([100000, 50000, 0]);
  });

  it.each([
    ['January 2025', '2025-01-31'],
    ['Feb. 2024', '2024-02-29'],
    ['Apr 1-40, 2025', '2025-04-30'],
    ['Mar 1 - Mar 15, 2025', '2025-03-15'],
    ['Total', null],
    ['Jan', null],
  ])('the heading %j ends on %s', (text, end) => {
    expect(readMonthCell(text)?.end ?? null).toBe(end);
  });

  it('finds no month columns in an account list', () => {
    expect(parsePlByMonth([['Account', 'Type'], ['Sales', 'Income']]).missingColumns).toBe(true);
  });
});

describe('matching, comparing and splitting', () => {
  const planned = matchPlLines(parsePlByMonth(REPORT).lines, ACCOUNTS);

  it('finds accounts by name, by code before a dash and by name key, and adds lines of one account together', () => {
    expect(planned.map((l) => [l.name, l.accountId, l.amounts, l.combined ?? null])).toEqual([
      ['Income:4000 - Sales', 1, [100000, 50000, 0], null],
      ['Rent', 2, [40000, 40000, 0], null],
      ['Expenses:Office Supplies (old)', 3, [0, 3000, 0], ['Office Supplies']],
      ['Misc Stuff', null, [0, 0, 1000], null],
    ]);
    const assigned = assignPlLine(planned, 3, 3);
    expect(assigned.map((l) => [l.accountId, l.amounts, l.combined ?? null])).toEqual([
      [1, [100000, 50000, 0], null],
      [2, [40000, 40000, 0], null],
      [3, [0, 3000, 1000], ['Office Supplies', 'Misc Stuff']],
    ]);
  });

  it('sub-accounts sharing a last part stay apart', () => {
    const accounts = [...ACCOUNTS, { id: 30, name: 'Utilities: Gas', type: 'expense', code: null, subtype: null, account_last4: null, is_active: 1 },
      { id: 31, name: 'Vehicle Expenses: Gas', type: 'expense', code: null, subtype: null, account_last4: null, is_active: 1 }];
    const lines = matchPlLines([{ name: 'Expenses:Utilities:Gas', amounts: [100] }, { name: 'Vehicle Expenses:Gas', amounts: [50] }, { name: 'Gas', amounts: [1] }], accounts);
    expect(lines.map((l) => [l.accountId, l.amounts, l.combined ?? null])).toEqual([[30, [100], null], [31, [50], null], [null, [1], null]]);
  });

  it('compares the signed totals with the opening entry, naming unknown accounts', () => {
    const lines = assignPlLine(planned, 3, 3);
    const opening = new Map([[1, -150000], [2, 80000], [3, 4000], [77, 100]]);
    expect(compareWithYearSoFar(lines, ACCOUNTS, opening)).toEqual([{ account: 'Account #77', opening: 100, file: 0 }]);
    opening.delete(77);
    expect(compareWithYearSoFar(lines, ACCOUNTS, opening)).toEqual([]);
  });

  it('makes one balanced entry per month, income as a credit, none for a month with fewer than two lines', () => {
    const lines = assignPlLine(planned, 3, 3);
    const entries = monthlyOpeningEntries(parsePlByMonth(REPORT).months, lines, ACCOUNTS, EQUITY);
    expect(entries.map((e) => [e.date, e.memo, e.splits.map((s) => [s.accountId, s.amount])])).toEqual([
      ['2025-01-31', 'Opening balance: January 2025 results', [[1, -100000], [2, 40000], [EQUITY, 60000]]],
      ['2025-02-28', 'Opening balance: February 2025 results', [[1, -50000], [2, 40000], [3, 3000], [EQUITY, 7000]]],
      ['2025-03-20', 'Opening balance: March 2025 results', [[3, 1000], [EQUITY, -1000]]],
    ]);
    const zeroMonth = monthlyOpeningEntries([{ key: '2025-04', end: '2025-04-30', column: 1 }], [{ name: 'Rent', accountId: 2, amounts: [0] }], ACCOUNTS, EQUITY);
    expect(zeroMonth).toEqual([]);
  });
});
