import { describe, expect, it } from 'vitest';
import {
  categoryAccountsFromBankLines,
  kindFromAccountType,
  kindFromCategoryName,
  parseAccountList,
  planAccountAdds,
  shortAccountNames,
  type ParsedAccount,
} from './accountList';

const books = (...accounts: { name: string; subtype?: string | null; account_last4?: string | null; code?: string | null; type?: string }[]) =>
  accounts.map((a) => ({ subtype: null, account_last4: null, code: null, type: 'expense', ...a }));

const titled = (rows: string[][], titleRows: number) => [...Array.from({ length: titleRows }, (_, i) => [`Title ${i + 1}`]), ...rows];

describe('parseAccountList', () => {
  const list = [
    ['Account', 'Type', 'Detail type', 'Description'],
    ['1200 · Accounts Receivable (A/R)', 'Accounts receivable (A/R)', '', ''],
    ['Business Checking (4321)', 'Bank', 'Checking', 'Main account'],
    ['Utilities:Gas', 'Expenses', '', ''],
    ['Vehicle:Gas', 'Expenses', '', ''],
    ['Utilities:Water', 'Expenses', '', ''],
    ['Total Expenses', 'Expenses', '', ''],
    ['Vehicle:Gas', 'Expenses', '', ''],
    ['Mystery', 'Something odd', '', ''],
  ];

  it('reads codes, short names, last digits and kinds, and drops totals and repeats', () => {
    const { accounts, missingColumns } = parseAccountList(titled(list, 3), []);
    expect(missingColumns).toBe(false);
    expect(accounts.map((a) => [a.name, a.code, a.kindId, a.last4 ?? null, a.existing])).toEqual([
      ['Accounts Receivable (A/R)', '1200', 'receivable', null, false],
      ['Business Checking', '', 'checking', '4321', false],
      ['Utilities: Gas', '', 'expense', null, false],
      ['Vehicle: Gas', '', 'expense', null, false],
      ['Water', '', 'expense', null, false],
      ['Mystery', '', null, null, false],
    ]);
    expect(accounts[1]).toMatchObject({ description: 'Main account', fileType: 'Bank' });
  });

  it('finds the header on row 15 but not on row 16', () => {
    expect(parseAccountList(titled(list, 14), []).missingColumns).toBe(false);
    expect(parseAccountList(titled(list, 15), [])).toEqual({ accounts: [], missingColumns: true });
  });

  it.each([
    ['any receivable account', books({ name: 'A/R', subtype: 'receivable' }), 'Accounts Receivable (A/R)'],
    ['an account with the last digits', books({ name: 'Old bank', account_last4: '4321' }), 'Business Checking'],
    ['an account of the same name key', books({ name: '6100 · Water (city)' }), 'Water'],
    // Kept whole for the other Gas: only that whole name is the same account.
    ['the whole name, colons written any way', books({ name: 'Utilities:Gas' }), 'Utilities: Gas'],
    ['a short name of its own', books({ name: 'Gas' }), null],
  ])('counts a row as existing when the books have %s', (_, accounts, name) => {
    const parsed = parseAccountList(list, accounts).accounts;
    expect(parsed.filter((a) => a.existing).map((a) => a.name)).toEqual(name === null ? [] : [name]);
  });

  it('takes the code column when the name carries none', () => {
    const { accounts } = parseAccountList([['*Name', 'Account Type', 'Number'], ['Rent', 'Expense', '6200']], []);
    expect(accounts[0]).toMatchObject({ name: 'Rent', code: '6200', kindId: 'expense' });
  });
});

describe('kindFromAccountType', () => {
  it.each([
    ['Credit Card', '', 'credit_card'],
    ['Bank', 'Savings', 'savings'],
    ['Bank', 'Money Market', 'money_market'],
    ['Bank', 'Cash on hand', 'cash'],
    ['Bank', '', 'checking'],
    ['Accounts Payable (A/P)', '', 'payable'],
    ['Cost of Goods Sold', '', 'cogs'],
    ['Other Income', '', 'other_income'],
    ['Other Expense', '', 'other_expense'],
    ['Long Term Liabilities', '', 'loan'],
    ['Other Current Liabilities', 'Line of Credit', 'line_of_credit'],
    ['Other Current Liabilities', 'Notes Payable', 'loan'],
    ['Other Current Liabilities', 'Sales tax payable', 'other_liability'],
    ['Fixed Assets', '', 'fixed_asset'],
    ['Other Current Assets', 'Inventory', 'other_asset'],
    ['Equity', '', 'equity'],
    ['Revenue', '', 'income'],
    ['Overheads', '', 'expense'],
    ['Nonsense', '', null],
  ])('%s / %s gives %s', (type, detail, kind) => {
    expect(kindFromAccountType(type, detail)).toBe(kind);
  });
});

describe('kindFromCategoryName', () => {
  it.each([
    ['Cost of Goods Sold', 'cogs'],
    ['Bank Service Charges', null],
    ['Visa Card', 'credit_card'],
    ['Business LOC', 'line_of_credit'],
    ['Truck Loan', 'loan'],
    ['Sales Tax Payable', 'other_liability'],
    ["Owner's Draw", 'equity'],
    ['Savings', 'savings'],
    ['Petty Cash', 'cash'],
    ['Operating Account', 'checking'],
    ['Chase (1234)', 'checking'],
    ['Office Supplies', null],
  ])('%s gives %s', (name, kind) => {
    expect(kindFromCategoryName(name)).toBe(kind);
  });
});

describe('shortAccountNames', () => {
  it('keeps whole names only where the last parts clash, ignoring case', () => {
    expect(shortAccountNames(['Utilities:Gas', 'Vehicle : gas', 'Utilities:Water'])).toEqual(['Utilities: Gas', 'Vehicle: gas', 'Water']);
  });
});

describe('categoryAccountsFromBankLines', () => {
  it('plans an account per category, its kind from the name or the direction of its lines', () => {
    const lines = [
      ...Array.from({ length: 3 }, () => ({ category_hint: 'Office Supplies', amount: -500 })),
      { category_hint: 'Consulting', amount: 1000 },
      { category_hint: 'consulting ', amount: 2000 },
      { category_hint: 'Visa Card', amount: -100 },
      { category_hint: '-Split-', amount: -100 },
      { category_hint: '', amount: -100 },
      { category_hint: 'Payroll Expenses:Wages', amount: -100 },
      { category_hint: '6000 · Rent (1234)', amount: -100 },
    ];
    expect(categoryAccountsFromBankLines(lines).map((a) => [a.name, a.kindId, a.last4 ?? null])).toEqual([
      ['Office Supplies', 'expense', null],
      ['Consulting', 'income', null],
      ['Visa Card', 'credit_card', null],
      ['Payroll Wages', 'expense', null],
      ['Rent', 'checking', '1234'],
    ]);
  });
});

describe('planAccountAdds', () => {
  const row = (over: Partial<ParsedAccount>): ParsedAccount => ({ name: 'X', kindId: 'expense', code: '', description: '', fileType: '', existing: false, ...over });

  it('adds at most one receivable account and replaces a code already in use', () => {
    const planned = planAccountAdds(
      [
        row({ name: 'A/R one', kindId: 'receivable' }),
        row({ name: 'A/R two', kindId: 'receivable' }),
        row({ name: 'Rent', code: '6000' }),
        row({ name: 'Travel', code: '6500' }),
        row({ name: 'Checking', kindId: 'checking', last4: '4321' }),
      ],
      books({ name: 'Supplies', code: '6000', type: 'expense' }),
    );
    expect(planned.map((p) => [p.name, p.input.code, p.input.subtype, p.input.accountLast4])).toEqual([
      ['A/R one', '1000', 'receivable', ''],
      ['Rent', '6010', null, ''],
      ['Travel', '6500', null, ''],
      ['Checking', '1010', 'bank', '4321'],
    ]);
  });

  it('plans 20,000 rows in one pass', () => {
    const rows = Array.from({ length: 20000 }, (_, i) => row({ name: `Expense ${i}` }));
    const planned = planAccountAdds(rows, []);
    expect(new Set(planned.map((p) => p.input.code)).size).toBe(20000);
  });
});
