import { describe, expect, test } from 'vitest';
import type { UnclearedLine } from './reconcileData';
import {
  accountOfDigits, amountColumns, autoTicks, defaultStatementDate, draftOf, fillFromReading, isEmptyDraft, keepEditsMadeWhileLoading, laterLinesNote,
  oldPaymentsNote, readingBanner, restoreTicks, splitByDate, type ReadingContext,
} from './reconcileScreen';
import { readStatementText } from './statementText';

const line = (splitId: number, date: string, amount: number, bankDate: string | null = null, transactionId = splitId * 10): UnclearedLine => ({
  splitId, transactionId, date, amount, bankDate, reference: null, kind: 'expense', payee: null, memo: null,
});

describe('reconcile screen', () => {
  test('the default statement date is the last day of the month before', () => {
    expect(defaultStatementDate('2025-03-15')).toBe('2025-02-28');
    expect(defaultStatementDate('2025-01-01')).toBe('2024-12-31');
  });

  test('amount columns by account, debit column first', () => {
    const cases: [string, string | null, [string, string]][] = [
      ['asset', 'bank', ['Deposit', 'Payment']],
      ['liability', 'credit_card', ['Payment', 'Charge']],
      ['asset', 'receivable', ['Charge', 'Payment']],
      ['liability', 'payable', ['Payment', 'Bill']],
      ['expense', null, ['Increase', 'Decrease']],
      ['equity', null, ['Decrease', 'Increase']],
    ];
    for (const [type, subtype, columns] of cases) expect(amountColumns({ type, subtype }), `${type} ${subtype}`).toEqual(columns);
  });

  test('lines after the statement date are counted, not shown', () => {
    const { shown, later } = splitByDate([line(1, '2025-03-30', 5), line(2, '2025-04-01', 5), line(3, '2025-04-02', 5)], '2025-03-31');
    expect(shown.map((l) => l.splitId)).toEqual([1]);
    expect(laterLinesNote(later)).toBe('2 uncleared transactions are dated after the statement and not shown.');
    expect(laterLinesNote(1)).toBe('1 uncleared transaction is dated after the statement and not shown.');
    expect(laterLinesNote(0)).toBeNull();
  });

  test('a date or balance typed while the account loads survives its draft arriving', () => {
    const before = { statementDate: '2026-02-28', dateTouched: false, endingText: '', checked: new Set<number>() };
    const draft = { statementDate: '2026-01-31', dateTouched: true, endingText: '900.00', checked: new Set([4]) };
    const typedDate = { ...before, statementDate: '2026-03-31', dateTouched: true };
    expect(keepEditsMadeWhileLoading(before, typedDate, draft)).toEqual({ ...draft, statementDate: '2026-03-31' });
    const typedBalance = { ...before, endingText: '4,687.50' };
    expect(keepEditsMadeWhileLoading(before, typedBalance, draft)).toEqual({ ...draft, endingText: '4,687.50' });
    expect(keepEditsMadeWhileLoading(before, before, draft)).toEqual(draft);
  });

  test('a draft tick finds a re-saved line by its transaction and amount', () => {
    const lines = [line(11, '2025-03-01', -500, null, 7), line(12, '2025-03-01', -500, null, 7), line(13, '2025-03-02', 900, null, 8)];
    const ticked = restoreTicks(
      [
        { splitId: 11, transactionId: 7, amount: -500 },
        { splitId: 99, transactionId: 7, amount: -500 },
        { splitId: 98, transactionId: 8, amount: 901 },
      ],
      lines,
    );
    expect([...ticked].sort()).toEqual([11, 12]);
  });

  test('automatic ticks follow bank dates and never re-tick a line the user unticked', () => {
    const shown = [line(1, '2025-03-02', -100, '2025-03-03'), line(2, '2025-03-20', 200, '2025-04-02'), line(3, '2025-03-21', 50)];
    expect(autoTicks({ checked: new Set(), auto: [], manual: [] }, shown, '2025-03-31', false)).toBeNull();

    const first = autoTicks({ checked: new Set([3]), auto: [], manual: [3] }, shown, '2025-03-31', true)!;
    expect([...first.checked].sort()).toEqual([1, 3]);
    expect(first.auto).toEqual([1]);
    expect(autoTicks({ ...first, manual: [3] }, shown, '2025-03-31', true)).toBeNull();

    // A later date takes in line 2; an earlier one lets both go again.
    const later = autoTicks({ ...first, manual: [3] }, shown, '2025-04-05', true)!;
    expect([...later.checked].sort()).toEqual([1, 2, 3]);
    const earlier = autoTicks({ ...later, manual: [3] }, shown, '2025-03-01', true)!;
    expect([...earlier.checked]).toEqual([3]);

    // Unticked by hand: in manual, so never ticked again.
    expect(autoTicks({ checked: new Set(), auto: [1], manual: [1] }, shown, '2025-03-31', true)).toEqual({ checked: new Set(), auto: [] });
  });

  test('old unticked payments of a bank account are named once', () => {
    const shown = [line(1, '2024-11-01', -100), line(2, '2024-11-02', -100), line(3, '2024-11-03', 100), line(4, '2025-03-01', -5)];
    expect(oldPaymentsNote({ subtype: 'bank' }, shown, new Set([2]), '2025-03-31')).toBe(
      '1 payment has been outstanding for more than 90 days. A check that old was probably lost or never deposited.',
    );
    expect(oldPaymentsNote({ subtype: 'bank' }, shown, new Set(), '2025-03-31')).toMatch(/^2 payments have been outstanding/);
    expect(oldPaymentsNote({ subtype: 'credit_card' }, shown, new Set(), '2025-03-31')).toBeNull();
  });

  test('an empty draft is deleted; a stored draft that is not one reads as none', () => {
    const base = { statementDate: '2025-03-31', dateTouched: false, endingText: ' ', checked: [], statementPath: null, reading: null, auto: [], manual: [] };
    expect(isEmptyDraft(base)).toBe(true);
    expect(isEmptyDraft({ ...base, dateTouched: true })).toBe(false);
    expect(isEmptyDraft({ ...base, statementPath: '/s.pdf' })).toBe(false);
    expect(draftOf(null)).toBeNull();
    expect(draftOf('text')).toBeNull();
    expect(draftOf({ statementDate: 'soon', checked: [{ splitId: 'x' }, { splitId: 4, transactionId: 2, amount: 5 }], auto: [1, 'b'] })).toMatchObject({
      statementDate: '',
      checked: [{ splitId: 4 }],
      auto: [1],
    });
  });

  test('statement digits choose an account only when exactly one active bank or card account has them', () => {
    const account = (id: number, last4: string | null, extra = {}) => ({ id, name: `A${id}`, type: 'asset', subtype: 'bank', account_last4: last4, is_active: 1, ...extra });
    const accounts = [account(1, '1234'), account(2, '5678'), account(3, '5678'), account(4, '9999', { is_active: 0 }), account(5, '4321', { subtype: 'receivable' })];
    expect(accountOfDigits(accounts, '1234')?.id).toBe(1);
    expect(accountOfDigits(accounts, '5678')).toBeNull();
    expect(accountOfDigits(accounts, '9999')).toBeNull();
    expect(accountOfDigits(accounts, '4321')).toBeNull();
    expect(accountOfDigits(accounts, null)).toBeNull();
  });

  test('a reading fills what the user left empty, and everything when autofilling', () => {
    const reading = { endingDate: '2025-03-31', endingBalance: 123456, beginningBalance: null, accountLast4: null };
    const typed = { statementDate: '2025-02-28', dateTouched: true, endingText: '10.00' };
    expect(fillFromReading(typed, reading, false)).toEqual(typed);
    expect(fillFromReading(typed, reading, true)).toEqual({ statementDate: '2025-03-31', dateTouched: true, endingText: '1,234.56' });
    expect(fillFromReading({ ...typed, dateTouched: false, endingText: '' }, reading, false)).toMatchObject({
      statementDate: '2025-03-31',
      endingText: '1,234.56',
    });
  });

  test('the reading banner says what was read and what disagrees', () => {
    const account = { id: 1, name: 'Checking', type: 'asset', subtype: 'bank', account_last4: '1234' };
    const screen: ReadingContext = { account, statementDate: '2025-03-31', ending: 123456, beginning: 90000, hasPast: true };
    const read = readStatementText('Account ending ****1234\nStatement period 03/01/2025 to 03/31/2025\nPrevious Balance  $900.00\nEnding Balance    $1,234.56');
    expect(readingBanner(read, screen)).toEqual({
      text: 'Read account ••1234, ending 03/31/2025, balance 1,234.56. Check them against the statement. Its beginning balance matches your last reconciliation ✓',
      warning: false,
    });
    expect(readingBanner(read, { ...screen, hasPast: false }).text).toBe(
      'Read account ••1234, ending 03/31/2025, balance 1,234.56. Check them against the statement.',
    );
    expect(readingBanner(read, { ...screen, account: { ...account, account_last4: '9876' }, statementDate: '2025-03-30', ending: 100, beginning: 0 })).toEqual({
      text:
        "Read account ••1234, ending 03/31/2025, balance 1,234.56. It's for an account ending in 1234, but Checking ends in 9876. " +
        'Its ending date is 03/31/2025; you have 03/30/2025. Its ending balance is 1,234.56; you have 1.00. ' +
        "Its beginning balance (900.00) doesn't match yours (0.00). A statement may have been skipped, or a reconciled transaction changed.",
      warning: true,
    });
    expect(readingBanner(readStatementText('Account ****1234'), screen)).toEqual({
      text: "Couldn't find the ending date or balance; enter them from the statement.",
      warning: false,
    });
  });
});
