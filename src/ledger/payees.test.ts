import { describe, expect, it } from 'vitest';
import { issueDetail, issueTitle, type BooksIssue } from './booksCheck';
import { duplicateNameLabels, findPayeeByName, normalizePayeeName, readCustomFields } from './payees';
import { transferSides, transferSplits } from './transfers';

const payee = (id: number, name: string, roles: Partial<Record<'is_customer' | 'is_vendor' | 'is_employee', number>> = {}) => ({
  id, name, is_customer: 0, is_vendor: 0, is_employee: 0, ...roles,
});

describe('payees', () => {
  it('labels the payees that need telling apart', () => {
    const labels = duplicateNameLabels([
      payee(1, 'Acme', { is_customer: 1 }),
      payee(2, 'acme 2'),
      payee(3, 'Both', { is_customer: 1, is_vendor: 1 }),
      payee(4, 'Alone', { is_vendor: 1 }),
    ]);
    expect([...labels.entries()]).toEqual([
      [1, 'Customer'],
      [2, 'Other'],
      [3, 'Customer & vendor'],
    ]);
  });

  it('finds a payee by name in any capitals, and collapses typed spaces', () => {
    const list = [payee(1, 'Acme Supply')];
    expect(findPayeeByName(list, '  ACME SUPPLY ')?.id).toBe(1);
    expect(findPayeeByName(list, '')).toBeUndefined();
    expect(normalizePayeeName('  Acme   Supply ')).toBe('Acme Supply');
  });

  it('reads custom fields, anything but an object as none', () => {
    expect(readCustomFields({ custom_fields: '{"PO #":"77"}' })).toEqual({ 'PO #': '77' });
    expect([readCustomFields({ custom_fields: '[1]' }), readCustomFields({ custom_fields: 'oops' }), readCustomFields({ custom_fields: null })]).toEqual([{}, {}, {}]);
  });
});

describe('transfers', () => {
  it.each([
    [{ fromAccountId: null, toAccountId: 2, amount: '5' }, 'Choose the account the money comes from.'],
    [{ fromAccountId: 1, toAccountId: null, amount: '5' }, 'Choose the account the money goes to.'],
    [{ fromAccountId: 1, toAccountId: 1, amount: '5' }, 'Choose two different accounts.'],
    [{ fromAccountId: 1, toAccountId: 2, amount: '0' }, 'Enter an amount greater than zero.'],
  ])('%j is refused with %s', (sides, error) => expect(transferSplits(sides).errors[0]).toBe(error));

  it('credits the from account and reads a saved transfer back', () => {
    const { splits } = transferSplits({ fromAccountId: 1, toAccountId: 2, amount: '1,250' });
    expect(splits).toEqual([{ accountId: 1, amount: -125000 }, { accountId: 2, amount: 125000 }]);
    expect(transferSides(splits)).toEqual({ fromAccountId: 1, toAccountId: 2, amount: '1,250.00' });
    expect(transferSides([...splits, { accountId: 3, amount: 0 }]).amount).toBe('');
  });
});

describe('books check issues', () => {
  const issue = (change: Partial<BooksIssue>): BooksIssue => ({
    kind: 'unbalanced', transactionId: 1, txnKind: 'deposit', reference: null, payee: null, date: '2025-03-04', amount: -1250,
    otherId: null, otherKind: null, otherReference: null, account: null, statementDate: null, ...change,
  });
  it.each([
    [issue({}), 'Debits and credits are 12.50 apart.'],
    [issue({ kind: 'overapplied', txnKind: 'payment' }), 'Applied 12.50 more than its total.'],
    [issue({ kind: 'overapplied', txnKind: 'invoice' }), 'Paid or credited 12.50 more than its total.'],
    [issue({ kind: 'late_reconciled', account: 'Checking', statementDate: '2025-02-28' }), 'Reconciled in Checking on the 02/28/2025 statement, but dated after it.'],
    [issue({ kind: 'late_reconciled' }), 'Reconciled in an account on the earlier statement, but dated after it.'],
    [issue({ kind: 'no_main' }), "Has no bank account line, so it can't open as entered."],
    [issue({ kind: 'mismatched', otherKind: 'invoice', otherReference: '1001' }), "Applied to Invoice 1001, which it can't pay."],
    [issue({ kind: 'mismatched' }), "Applied to a document, which it can't pay."],
    [issue({ kind: 'out_of_range', account: 'Inventory' }), "Its Inventory line of 12.50 takes that account's totals beyond what can be added up, so its balance can't be shown."],
    [issue({ kind: 'out_of_range' }), 'Its lines, the largest 12.50, add up beyond what can be counted.'],
  ])('%j', (given, detail) => expect(issueDetail(given)).toBe(detail));

  it('titles an issue by kind, reference, payee and date', () => {
    expect(issueTitle(issue({ reference: ' 42 ', payee: 'Ann' }))).toBe('Deposit 42 · Ann · 03/04/2025');
  });
});
