import { describe, expect, it } from 'vitest';
import type { TransactionInput } from '../ledger';
import { applyRowEdit, categoryChoices, otherLineIndex, registerEditFields, rowMemo } from './registerEditing';
import {
  buildRegister,
  DEFAULT_REGISTER_FILTER,
  registerFilterActive,
  registerFilterCount,
  registerLabels,
  voidMemo,
  type RegisterPageRow,
} from './registerModel';

const row = (change: Partial<RegisterPageRow>): RegisterPageRow => ({
  transaction_id: 1, kind: 'deposit', row_key: 's1', split_id: 1, date: '2025-01-02', reference: null, memo: null, split_memo: null,
  payee_name: null, amount: 0, reconciled: 0, other_accounts: 'Sales', other_count: 1, void_amount: null, void_reason: null,
  generated: 0, running: 0, ...change,
});

describe('register lines', () => {
  it('balances a bank account newest first from the running sums', () => {
    const { entries } = buildRegister(
      [row({ row_key: 's2', split_id: 2, amount: -3000, running: 7000 }), row({ amount: 10000, running: 10000 })],
      'asset',
    );
    expect(entries.map((e) => [e.debit, e.credit, e.balance])).toEqual([[0, 3000, 7000], [10000, 0, 10000]]);
    expect(registerLabels('asset', 'bank')).toEqual({ debit: 'Deposit', credit: 'Payment' });
  });

  it('shows what is owed on a card as a positive balance', () => {
    const { entries } = buildRegister([row({ amount: -5000, running: -5000 })], 'liability', 0);
    expect([entries[0].credit, entries[0].balance]).toEqual([5000, 5000]);
    expect(registerLabels('liability', 'credit_card')).toEqual({ debit: 'Payment', credit: 'Charge' });
  });

  it('shows a voided check with its reason and no amounts', () => {
    const { entries } = buildRegister([row({ row_key: 'v9', split_id: null, void_amount: 2500, void_reason: 'lost in mail', running: 500 })], 'asset', 100);
    expect(entries[0]).toMatchObject({ counterpart: 'VOID', memo: 'Void (was 25.00): lost in mail', debit: 0, credit: 0, balance: 600, voided: true });
    expect(voidMemo(123456, null)).toBe('Void (was 1,234.56)');
  });

  it.each([
    [{ other_count: 3, other_accounts: 'A, B, C' }, 'Split (3 accounts)'],
    [{ other_count: 1, other_accounts: 'Rent' }, 'Rent'],
    [{ other_count: 0, other_accounts: null }, '—'],
  ])('the other side of %j reads %s', (change, counterpart) => expect(buildRegister([row(change)], 'asset').entries[0].counterpart).toBe(counterpart));

  it('prefers the line memo and marks cleared lines', () => {
    const { entries } = buildRegister([row({ split_memo: 'mine', memo: 'txn' }), row({ row_key: 's2', split_id: 2, memo: 'txn' })], 'asset', 0, new Set([2]));
    expect(entries.map((e) => [e.memo, e.cleared])).toEqual([['mine', false], ['txn', true]]);
  });

  it.each([
    ['asset', null, 'Increase', 'Decrease'],
    ['income', null, 'Decrease', 'Increase'],
    ['asset', 'receivable', 'Charge', 'Payment'],
    ['liability', 'payable', 'Payment', 'Bill'],
  ])('%s %s columns', (type, subtype, debit, credit) => expect(registerLabels(type, subtype)).toEqual({ debit, credit }));

  it('counts the filter fields that are set; a search alone is active too', () => {
    expect(registerFilterCount({ ...DEFAULT_REGISTER_FILTER, status: 'neither', from: '2025-01-01', to: '2025-02-01' })).toBe(2);
    expect([registerFilterActive(DEFAULT_REGISTER_FILTER), registerFilterActive({ ...DEFAULT_REGISTER_FILTER, search: '>$100' })]).toEqual([false, true]);
  });
});

describe('editing in place', () => {
  const accounts = [
    { id: 1, type: 'asset', subtype: 'bank' },
    { id: 2, type: 'expense', subtype: null },
    { id: 3, type: 'liability', subtype: 'payable' },
    { id: 4, type: 'asset', subtype: null },
    { id: 5, type: 'income', subtype: null },
  ];
  const expense = (change: Partial<TransactionInput> = {}): TransactionInput => ({
    kind: 'expense', date: '2025-01-05', memo: 'Paper', payeeId: 8,
    splits: [{ id: 11, accountId: 1, amount: -500 }, { id: 12, accountId: 2, amount: 500 }], ...change,
  });

  it('offers the date, payee, category and memo of a simple expense', () => {
    expect(registerEditFields(expense(), 0, accounts, false)).toEqual({ date: true, payee: true, memo: true, category: true });
    expect(registerEditFields(expense(), 0, accounts, true).date).toBe(false);
    const threeLines = expense({ splits: [...expense().splits, { accountId: 2, amount: 0 }] });
    expect(registerEditFields(threeLines, 0, accounts, false).category).toBe(false);
    expect(otherLineIndex(threeLines, 0)).toBeNull();
  });

  it('lets a bill change only its memo', () => {
    const bill = expense({ kind: 'bill', splits: [{ accountId: 3, amount: -500 }, { accountId: 2, amount: 500 }] });
    expect(registerEditFields(bill, 0, accounts, false)).toEqual({ date: false, payee: false, memo: true, category: false });
  });

  it('offers a transfer only balance-sheet accounts other than its own, without receivables or payables', () => {
    const transfer = expense({ kind: 'transfer', splits: [{ accountId: 1, amount: -500 }, { accountId: 4, amount: 500 }] });
    const offered = accounts.filter(categoryChoices(transfer, 0)).map((a) => a.id);
    expect(offered).toEqual([4]);
  });

  it('puts the memo where the line kept it and the category on the other line', () => {
    const own = expense({ splits: [{ id: 11, accountId: 1, amount: -500, memo: 'line' }, { id: 12, accountId: 2, amount: 500 }] });
    const edited = applyRowEdit(own, 0, { date: '2025-01-06', payeeId: 9, memo: ' new ', categoryId: 4 });
    expect(edited).toMatchObject({ date: '2025-01-06', payeeId: 9, memo: 'Paper' });
    expect(edited.splits).toEqual([{ id: 11, accountId: 1, amount: -500, memo: 'new' }, { id: 12, accountId: 4, amount: 500 }]);
    const onTransaction = applyRowEdit(expense(), 0, { date: '2025-01-05', payeeId: 8, memo: 'Toner', categoryId: null });
    expect([onTransaction.memo, onTransaction.splits[1].accountId, rowMemo(expense(), 0)]).toEqual(['Toner', 2, 'Paper']);
  });
});
