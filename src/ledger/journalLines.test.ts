import { describe, expect, it } from 'vitest';
import {
  checkJournalLines,
  explainEntry,
  groupJournalRows,
  journalLinesOf,
  nextDay,
  nextReference,
  reconcileSums,
  suggestBalancingAmount,
  type JournalLine,
} from './journalLines';
import { validateTransaction } from './validate';
import { transactionTitle, trackingTags } from './vocabulary';

const line = (change: Partial<JournalLine>): JournalLine => ({ accountId: null, debit: '', credit: '', memo: '', ...change });
const split = (accountId: number, amount: number, extra = {}) => ({ accountId, amount, ...extra });

describe('validateTransaction', () => {
  it.each([
    ['a short month and day', { date: '2025-2-3', splits: [split(1, 100), split(2, -100)] }, ['Date must be a valid YYYY-MM-DD date.']],
    // Web engines read 2025-02-30 as March 2: the day itself must exist.
    ['a day that does not exist', { date: '2025-02-30', splits: [split(1, 100), split(2, -100)] }, ['Date must be a valid YYYY-MM-DD date.']],
    ['a leap day in a common year', { date: '2025-02-29', splits: [split(1, 100), split(2, -100)] }, ['Date must be a valid YYYY-MM-DD date.']],
    ['month 13', { date: '2025-13-01', splits: [split(1, 100), split(2, -100)] }, ['Date must be a valid YYYY-MM-DD date.']],
    ['a leap day in a leap year', { date: '2024-02-29', splits: [split(1, 100), split(2, -100)] }, []],
    [
      'a fractional line, which is also out of balance',
      { date: '2025-03-04', splits: [split(1, 100), split(2, -99.5)] },
      ['Line 2 needs a non-zero amount in whole cents.', 'Debits and credits are out of balance by 0.5 cents.'],
    ],
    [
      'every problem, in order',
      { date: 'x', splits: [split(1, 100)] },
      ['Date must be a valid YYYY-MM-DD date.', 'A transaction needs at least two lines.', 'Debits and credits are out of balance by 100 cents.'],
    ],
  ])('%s', (_name, txn, errors) => expect(validateTransaction(txn)).toEqual(errors));

  it('allows a free invoice line only where a free line can be', () => {
    const free = { accountId: 3, amount: 0, unitPrice: 0 };
    expect(validateTransaction({ kind: 'invoice', date: '2025-03-04', splits: [free, split(11, 0, { unitPrice: 0, quantity: 1 })] })).toEqual([]);
    expect(validateTransaction({ kind: 'invoice', date: '2025-03-04', splits: [split(3, 100), free, split(11, -100)] })).toEqual([
      'Line 2 needs a non-zero amount in whole cents.',
    ]);
    expect(validateTransaction({ kind: 'journal', date: '2025-03-04', splits: [split(1, 0, { unitPrice: 0, quantity: 1 }), split(2, 0)] })).toHaveLength(2);
  });
});

describe('checkJournalLines', () => {
  it('counts readable amounts even on a line in error, and posts only clean balanced lines', () => {
    const check = checkJournalLines([line({ accountId: 1, debit: '100' }), line({ credit: '100' })]);
    expect(check.lineErrors).toEqual([null, 'Choose an account.']);
    expect([check.totalDebit, check.totalCredit, check.difference, check.canPost]).toEqual([10000, 10000, 0, false]);
  });

  it.each([
    [{ accountId: 1, debit: '0' }, 'Enter an amount.'],
    [{ accountId: 1, debit: '5', credit: '5' }, 'Use either debit or credit, not both.'],
    [{ accountId: 1, debit: 'abc' }, 'Enter a valid amount.'],
    [{ accountId: 1, debit: '-5' }, 'Amounts must be positive.'],
  ])('a line %j reads %s', (change, error) => expect(checkJournalLines([line(change)]).lineErrors).toEqual([error]));

  it('skips blank lines and keeps memo and tags on the splits', () => {
    const check = checkJournalLines([
      line({ accountId: 1, debit: '1,234.50', memo: ' rent ', projectId: 7 }),
      line({}),
      line({ accountId: 2, credit: '1234.5' }),
    ]);
    expect(check.splits).toEqual([
      { accountId: 1, amount: 123450, memo: 'rent', projectId: 7 },
      { accountId: 2, amount: -123450 },
    ]);
    expect(check.canPost).toBe(true);
  });
});

describe('journal helpers', () => {
  it('suggests what balances the entry on an empty line', () => {
    const lines = [line({ debit: '100.00' }), line({ debit: '50.00' }), line({ credit: '30.00' }), line({})];
    expect(suggestBalancingAmount(lines, 3)).toEqual({ credit: '120.00' });
    expect(suggestBalancingAmount([line({ credit: '10' }), line({})], 1)).toEqual({ debit: '10.00' });
    expect(suggestBalancingAmount(lines, 0)).toBeNull();
    expect(suggestBalancingAmount([line({ debit: '5' }), line({ credit: '5' }), line({})], 2)).toBeNull();
  });

  it('explains each line in plain words', () => {
    const accounts = [
      { id: 1, name: 'Checking', type: 'asset', subtype: 'bank' },
      { id: 2, name: 'Sales', type: 'income', subtype: null },
    ];
    expect(explainEntry([line({ accountId: 1, credit: '200' }), line({ accountId: 2, credit: '200' })], accounts)).toEqual([
      { index: 0, accountName: 'Checking', direction: 'decrease', amount: 20000, meaning: 'money going out', impact: 'bad', side: 'credit' },
      { index: 1, accountName: 'Sales', direction: 'increase', amount: 20000, meaning: 'your income', impact: 'good', side: 'credit' },
    ]);
  });

  it.each([
    ['2024-02-28', '2024-02-29'],
    ['2024-12-31', '2025-01-01'],
    ['2025-02-28', '2025-03-01'],
  ])('the day after %s is %s', (day, next) => expect(nextDay(day)).toBe(next));

  it('numbers journal entries per person and day', () => {
    expect(nextReference('', '2025-03-04', [])).toBe('250304-1');
    expect(nextReference('  Robin  Hale ', '2025-03-04', [])).toBe('Robin 250304-1');
    expect(nextReference('Robin', '2025-03-04', ['Robin 250304-1', 'Robin 250304-7', 'Robin 250304-x', 'Kim 250304-9'])).toBe('Robin 250304-8');
  });

  it('turns saved lines back into form lines, leaving out zero lines', () => {
    expect(journalLinesOf({ splits: [split(1, 123450, { memo: 'a' }), split(2, 0), split(3, -123450, { track1Id: 4 })] })).toEqual([
      { accountId: 1, debit: '1,234.50', credit: '', memo: 'a' },
      { accountId: 3, debit: '', credit: '1,234.50', memo: '', track1Id: 4 },
    ]);
  });

  it('groups listing rows into entries', () => {
    const row = (transaction_id: number, split_id: number, amount: number) => ({
      transaction_id, split_id, amount, kind: 'journal', payee: null, date: '2025-01-01', reference: null, memo: null,
      account_code: null, account_name: `A${split_id}`, split_memo: null,
    });
    const entries = groupJournalRows([row(2, 3, 500), row(2, 4, -500), row(1, 1, 100)]);
    expect(entries.map((e) => [e.id, e.lines.map((l) => [l.debit, l.credit])])).toEqual([
      [2, [[500, 0], [0, 500]]],
      [1, [[100, 0]]],
    ]);
  });

  it('reconciles a card in its own sign', () => {
    expect(reconcileSums('liability', -50000, [-20000, 30000], 40000)).toEqual({
      beginning: 50000, clearedIn: 20000, clearedOut: 30000, cleared: 40000, ending: 40000, difference: 0,
    });
  });

  it('titles transactions and copies tags only when set', () => {
    expect([transactionTitle('invoice', '1042'), transactionTitle('expense', null, '2025-03-04'), transactionTitle('deposit')]).toEqual([
      'Invoice 1042', 'Expense of 03/04/2025', 'Deposit',
    ]);
    expect(trackingTags({ projectId: 1, track1Id: null })).toEqual({ projectId: 1 });
  });
});
