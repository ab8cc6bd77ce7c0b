import { describe, expect, it } from 'vitest';
import {
  accountCodeError,
  closedPeriodNotice,
  defaultMoneyAccount,
  detailLabel,
  findAccountKind,
  moveInOrder,
  nextAccountCode,
  openingBalanceSplits,
  orderByIds,
  typeChangeRefusal,
  validateAccount,
} from './accounts';

const acc = (code: string | null, type: string, extra = {}) => ({ code, type, name: `${type} ${code}`, subtype: null, ...extra });

describe('account codes', () => {
  it.each([
    ['an empty chart', 'asset', [], '1000'],
    ['asset codes to the next ten', 'asset', [acc('1000', 'asset'), acc('1010', 'asset'), acc('1095', 'asset')], '1100'],
    ['past a code another type holds', 'asset', [acc('1095', 'asset'), acc('1100', 'liability')], '1110'],
    ['expenses from their own base', 'expense', [acc('6000', 'expense'), acc('6100', 'expense'), acc('6905', 'expense')], '6910'],
    ['codes that are not all digits are ignored', 'income', [acc('1000-A', 'income')], '4000'],
  ])('%s', (_name, type, accounts, code) => expect(nextAccountCode(type, accounts)).toBe(code));
});

describe('validateAccount', () => {
  const input = (change = {}) => ({ name: 'Checking', code: '', accountLast4: '', creditLimit: null, subtype: 'bank', type: 'asset', ...change });
  it.each([
    ['a blank name', input({ name: '  ' }), [], ['Account name is required.']],
    ['a name used in other capitals', input({ name: 'checking' }), [acc('1000', 'asset', { name: 'CHECKING' })], ['There\'s already an account named "checking".']],
    ['a used code', input({ code: '1000' }), [acc('1000', 'asset')], ['Code 1000 is already used.']],
    ['five last digits', input({ accountLast4: '12345' }), [], ['Enter only the last 2–4 digits of the account number.']],
    ['a negative limit', input({ creditLimit: -1 }), [], ["The credit limit can't be negative."]],
    ['a subtype of another type', input({ subtype: 'payable' }), [], ["That detail type doesn't fit this account type."]],
    ['a second receivable', input({ name: 'AR 2', subtype: 'receivable' }), [acc('1100', 'asset', { name: 'AR', subtype: 'receivable' })], ['You already have an Accounts receivable account.']],
    ['renaming the only receivable', input({ name: 'Receivables', subtype: 'receivable' }), [], []],
  ])('%s', (_name, given, others, messages) => expect(validateAccount(given, others)).toEqual(messages));
});

describe('account kinds and rules', () => {
  it('finds the kind by type, subtype, flag and detail', () => {
    expect(findAccountKind('asset', 'bank', false, 'savings').id).toBe('savings');
    expect(findAccountKind('asset', 'bank').id).toBe('checking');
    expect(findAccountKind('expense', null, true, 'materials').id).toBe('materials');
    expect(findAccountKind('expense', null, true).id).toBe('cogs');
    expect(findAccountKind('liability', 'credit_card', false, 'loan').id).toBe('loan');
    expect(detailLabel('line_of_credit')).toBe('Line of credit');
    expect(detailLabel(null)).toBeNull();
  });

  it('records an opening balance against equity in the account own sign', () => {
    expect(openingBalanceSplits('liability', 7, 9, 50000)).toEqual([
      { accountId: 7, amount: -50000, memo: 'Opening balance' },
      { accountId: 9, amount: 50000, memo: 'Opening balance' },
    ]);
    expect(openingBalanceSplits('asset', 7, 9, 0)).toEqual([]);
  });

  it('refuses a type change in a closed period unless the role may close the books', () => {
    const refused = typeChangeRefusal('expense', 'income', 3, false);
    expect(refused).toMatch(/^This account has transactions in a closed period/);
    expect([typeChangeRefusal('expense', 'income', 3, true), typeChangeRefusal('expense', 'income', 0, false), typeChangeRefusal('expense', 'expense', 3, false)]).toEqual([null, null, null]);
    expect(closedPeriodNotice('expense', 'asset')).toBe("This changes reports for periods you've closed, including net income for those years.");
    expect(closedPeriodNotice('expense', 'income')).toBe("This changes reports for periods you've closed.");
  });

  it('orders and moves ids, unknown ones last', () => {
    const items = [{ id: 1 }, { id: 2 }, { id: 3 }, { id: 4 }];
    expect(orderByIds(items, [3, 1]).map((i) => i.id)).toEqual([3, 1, 2, 4]);
    expect(moveInOrder([1, 2, 3, 4], 4, 2)).toEqual([1, 4, 2, 3]);
    expect(moveInOrder([1, 2], 5, 2)).toEqual([1, 2]);
  });

  it('starts a new payment from the last account used, else checking', () => {
    const accounts = [
      { id: 1, name: 'Savings', subtype: 'bank', detail: 'savings', is_active: 1 },
      { id: 2, name: 'Main checking', subtype: 'bank', detail: null, is_active: 1 },
      { id: 3, name: 'Visa', subtype: 'credit_card', detail: 'credit_card', is_active: 1 },
      { id: 4, name: 'Old', subtype: 'bank', detail: 'checking', is_active: 0 },
    ];
    expect(defaultMoneyAccount(accounts, { expense: 1 }, 'expense')).toBe(1);
    expect(defaultMoneyAccount(accounts, { expense: 4 }, 'expense')).toBe(2);
    expect(defaultMoneyAccount(accounts, {}, 'card_credit')).toBe(3);
    expect(defaultMoneyAccount([], {}, 'expense')).toBeNull();
  });

  it('names a duplicate code plainly', () => {
    expect((accountCodeError('UNIQUE constraint failed: accounts.code') as Error).message).toBe('That account code is already used.');
    expect(accountCodeError('disk full')).toBe('disk full');
  });
});
