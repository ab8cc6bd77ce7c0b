import { describe, expect, test } from 'vitest';
import type { AccountLine } from './queries';
import { groupTransactions, listNames, totalsFootnote, transactionsTitle } from './transactionsModel';
import { transactionsCsv } from './pages/TransactionsPage';

let key = 0;
const line = (extra: Partial<AccountLine>): AccountLine => ({
  row_key: `s${++key}`,
  account_id: 1,
  account: 'Checking',
  account_type: 'asset',
  transaction_id: key,
  kind: 'deposit',
  date: '2026-01-10',
  reference: null,
  payee: null,
  payee_id: null,
  memo: null,
  amount: 0,
  ...extra,
});

// A deposit into checking, rent paid from it (the checking side and the
// expense side), and a sale to Ann with no payee on its second line.
const LINES: AccountLine[] = [
  line({ amount: 500_00, payee: 'Ann', payee_id: 7, date: '2026-01-05' }),
  line({ amount: -300_00, payee: 'Landlord', payee_id: 8, date: '2026-02-01', kind: 'expense' }),
  line({ account_id: 2, account: 'Rent', account_type: 'expense', amount: 300_00, payee: 'Landlord', payee_id: 8, date: '2026-02-01', kind: 'expense' }),
  line({ account_id: 3, account: 'Sales', account_type: 'income', amount: -80_00, date: '2026-01-20', kind: 'journal' }),
];

describe('grouping transactions', () => {
  test('amounts read the way each account grows, and mixed classes are flagged', () => {
    const result = groupTransactions(LINES, 'none', []);
    expect(result.groups).toHaveLength(1);
    expect(result.groups[0].lines.map((l) => l.shown)).toEqual([500_00, -300_00, 300_00, 80_00]);
    expect(result.total).toBe(580_00);
    expect(result.count).toBe(4);
    expect(result.mixedSigns).toBe(true);
    expect(groupTransactions(LINES.slice(0, 3), 'none', []).mixedSigns).toBe(false);
  });

  test.each([
    ['payee', [], [['p7', 500_00], ['p8', 0], ['none', 80_00]]],
    // Chosen payees drop the lines without one: no "No payee" group.
    ['payee', [8], [['p8', 0]]],
    ['account', [], [['a1', 200_00], ['a2', 300_00], ['a3', 80_00]].sort((a, b) => (b[1] as number) - (a[1] as number))],
    ['month', [], [['2026-01', 580_00], ['2026-02', 0]]],
  ] as const)('by %s with payees %j', (groupBy, payees, expected) => {
    const result = groupTransactions(LINES, groupBy, payees);
    expect(result.groups.map((g) => [g.key, g.amount])).toEqual(expected);
  });

  test('group labels', () => {
    const byPayee = groupTransactions([...LINES, line({ payee_id: 9, payee: null, amount: 1 })], 'payee', []);
    expect(byPayee.groups.map((g) => g.label)).toEqual(['Ann', 'Payee #9', 'Landlord', 'No payee']);
    expect(groupTransactions(LINES, 'month', []).groups.map((g) => g.label)).toEqual(['January 2026', 'February 2026']);
  });
});

describe('texts', () => {
  test.each([
    [['A'], 'A'],
    [['A', 'B'], 'A and B'],
    [['A', 'B', 'C'], 'A, B, and C'],
    [['A', 'B', 'C', 'D'], '4 accounts'],
  ])('list %j', (names, text) => expect(listNames(names, 'accounts')).toBe(text));

  test('footnote and title', () => {
    expect(totalsFootnote(['Checking', 'Rent'], [])).toBe('Only Checking and Rent.');
    expect(totalsFootnote(['Checking'], ['Ann', 'Bo', 'Cy'])).toBe('Only Checking, for Ann, Bo, and Cy.');
    expect(transactionsTitle(['Checking'], 'payee')).toBe('Checking by payee');
    expect(transactionsTitle(['Checking', 'Rent'], 'none')).toBe('Transactions');
  });
});

describe('CSV', () => {
  const data = groupTransactions(LINES.slice(0, 3), 'payee', []);
  test('totals view: a row per group and the count with the total', () => {
    expect(transactionsCsv(data, 'payee', false, [], false)).toEqual([
      ['Payee', 'Transactions', 'Amount'],
      ['Ann', 1, '500.00'],
      ['Landlord', 2, '0.00'],
      ['Total', 3, '500.00'],
    ]);
  });
  test('detail view: the grouping column left out, hidden columns gone, totals padded under Amount', () => {
    const rows = transactionsCsv(data, 'payee', true, ['memo', 'type'], false);
    expect(rows[0]).toEqual(['Payee', 'Date', 'No.', 'Account', 'Amount']);
    expect(rows[1]).toEqual(['Ann', '2026-01-05', '', 'Checking', '500.00']);
    expect(rows).toContainEqual(['Total for Ann', '', '', '', '500.00']);
    expect(rows.at(-1)).toEqual(['Total', '', '', '', '500.00']);
    expect(transactionsCsv(data, 'payee', true, [], true).filter((r) => String(r[0]).startsWith('Total for'))).toEqual([]);
  });
});
