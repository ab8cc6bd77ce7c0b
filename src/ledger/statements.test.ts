import { describe, expect, test } from 'vitest';
import { balanceSheet, cashFlowActivity, cashFlowStatement, liabilityGroup, plSections, trialBalanceRows, type StatementAccount } from './statements';

let nextId = 1;
const account = (name: string, type: string, balance: number, extra: Partial<StatementAccount> = {}): StatementAccount => ({
  id: nextId++,
  code: null,
  name,
  type,
  subtype: null,
  is_active: 1,
  cost_of_sales: 0,
  detail: null,
  cash_flow: null,
  balance,
  ...extra,
});

describe('profit and loss sections', () => {
  test('cost of sales makes gross profit; other accounts go below net operating income by their type', () => {
    const sections = plSections(
      [
        account('Sales', 'income', -100_00),
        account('Parts used', 'expense', 30_00, { cost_of_sales: 1 }),
        account('Rent', 'expense', 20_00),
        // An income account of detail other_expense is still other income.
        account('Interest', 'income', -5_00, { detail: 'other_expense' }),
        account('Penalty', 'expense', 1_00, { detail: 'other_expense' }),
        account('Idle', 'expense', 0, { is_active: 1 }),
      ],
      false,
    );
    expect(sections.costOfSales.lines.map((l) => l.name)).toEqual(['Parts used']);
    expect(sections.otherIncome.lines.map((l) => [l.name, l.amount])).toEqual([['Interest', 5_00]]);
    expect([sections.grossProfit, sections.netOperatingIncome, sections.netIncome]).toEqual([70_00, 50_00, 54_00]);
    expect(sections.expenses.lines.map((l) => l.name)).toEqual(['Rent']);
  });

  test('zero rows: only active accounts come back, sorted by name with numbers in order', () => {
    const accounts = [account('Item 10', 'expense', 0), account('Item 9', 'expense', 0), account('Old', 'expense', 0, { is_active: 0 })];
    expect(plSections(accounts, true).expenses.lines.map((l) => l.name)).toEqual(['Item 9', 'Item 10']);
    expect(plSections(accounts, false).expenses.lines).toEqual([]);
  });
});

describe('balance sheet', () => {
  test.each([
    ['Equipment Loan', 'credit_card', null, 'long_term'],
    ['Visa', 'credit_card', null, 'credit_card'],
    ['Line', 'credit_card', 'loan', 'long_term'],
    // Each kind under its own group: a line of credit isn't a card.
    ['Business Line', 'credit_card', 'line_of_credit', 'line_of_credit'],
    ['Amex', 'credit_card', 'credit_card', 'credit_card'],
    ['Kubota Financing', 'credit_card', 'loan', 'long_term'],
    ['Notebook fund', null, null, 'other_current'],
    ['Mortgage', null, null, 'long_term'],
    ['Bills due', 'payable', 'loan', 'payable'],
  ])('%s (%s, %s) is %s', (name, subtype, detail, group) => {
    expect(liabilityGroup({ name, subtype, detail })).toBe(group);
  });

  test('earlier earnings go into a zero retained earnings account hidden from the rows; this year stays apart', () => {
    // Balances as of the day: last year's income 500, this year's 200.
    const balances = [account('Checking', 'asset', 700_00, { subtype: 'bank' }), account('Sales', 'income', -700_00), account('Retained Earnings', 'equity', 0)];
    const thisYear = [account('Sales', 'income', -200_00)];
    const sheet = balanceSheet(balances, thisYear, false);
    expect(sheet.equity.lines.map((l) => [l.name, l.amount, l.accountId])).toEqual([
      ['Retained earnings', 500_00, null],
      ['Net income (this year)', 200_00, null],
    ]);
    expect(sheet.balanced).toBe(true);
    // With zero rows the account itself carries them.
    const shown = balanceSheet(balances, thisYear, true);
    expect(shown.equity.lines[0]).toMatchObject({ name: 'Retained Earnings', amount: 500_00 });
  });

  test('an unbalanced entry shows as not balanced', () => {
    expect(balanceSheet([account('Checking', 'asset', 10_00, { subtype: 'bank' })], [], false).balanced).toBe(false);
  });
});

describe('cash flow activity', () => {
  test.each([
    ['a loan kept on a card account is financing', { name: 'Truck', type: 'liability', subtype: 'credit_card', detail: 'loan' }, 'financing'],
    ['a line of credit is financing', { name: 'LOC', type: 'liability', subtype: 'credit_card', detail: 'line_of_credit' }, 'financing'],
    ['a card is operating', { name: 'Visa', type: 'liability', subtype: 'credit_card', detail: null }, 'operating'],
    ['the account’s own choice wins over loan', { name: 'Truck', type: 'liability', subtype: 'credit_card', detail: 'loan', cash_flow: 'operating' }, 'operating'],
    ['accrued wages are operating', { name: 'Accrued wages', type: 'liability', subtype: null, detail: null }, 'operating'],
    ['a shareholder advance is financing', { name: 'Shareholder advance', type: 'liability', subtype: null, detail: null }, 'financing'],
    ['a fixed asset is investing', { name: 'Van', type: 'asset', subtype: null, detail: 'fixed_asset' }, 'investing'],
    ['a fixed asset marked operating is operating', { name: 'Van', type: 'asset', subtype: null, detail: 'fixed_asset', cash_flow: 'operating' }, 'operating'],
    ['accumulated depreciation is operating', { name: 'Accumulated Depreciation', type: 'asset', subtype: null, detail: null }, 'operating'],
    ['cash is none', { name: 'Checking', type: 'asset', subtype: 'bank', detail: null, cash_flow: 'investing' }, null],
    ['income is none even when marked', { name: 'Sales', type: 'income', subtype: null, detail: null, cash_flow: 'financing' }, null],
    ['equity is financing', { name: 'Owner', type: 'equity', subtype: null, detail: null }, 'financing'],
  ])('%s', (_, a, activity) => {
    expect(cashFlowActivity(a)).toBe(activity);
  });

  test('a sales tax account is operating whatever its name', () => {
    expect(cashFlowActivity({ id: 7, name: 'State', type: 'liability', subtype: null, detail: null }, new Set([7]))).toBe('operating');
  });

  test('with balanced books the sections add up to the change in cash; a transfer between banks counts nowhere', () => {
    const period = [
      account('Checking', 'asset', 250_00, { subtype: 'bank' }),
      account('Savings', 'asset', -50_00, { subtype: 'bank' }),
      account('Sales', 'income', -300_00),
      account('Receivable', 'asset', 100_00, { subtype: 'receivable' }),
      account('Van', 'asset', 200_00, { detail: 'fixed_asset' }),
      account('Van loan', 'liability', -200_00, { subtype: 'credit_card', detail: 'loan' }),
    ];
    const statement = cashFlowStatement(period, new Set(), 1_000_00);
    expect(statement.operating.lines.map((l) => [l.name, l.amount])).toEqual([
      ['Receivable', -100_00],
      ['Net income', 300_00],
    ]);
    expect(statement.investing.total).toBe(-200_00);
    expect(statement.financing.total).toBe(200_00);
    expect(statement.netChange).toBe(200_00);
    expect(statement.operating.total + statement.investing.total + statement.financing.total).toBe(statement.netChange);
    expect(statement.endingCash).toBe(1_200_00);
  });
});

test('trial balance: zero rows only when active; sides and totals', () => {
  const tb = trialBalanceRows(
    [account('Checking', 'asset', 10_00), account('Sales', 'income', -10_00), account('Idle', 'expense', 0), account('Old', 'expense', 0, { is_active: 0 })],
    true,
  );
  expect(tb.rows.map((r) => [r.name, r.debit, r.credit])).toEqual([
    ['Checking', 10_00, 0],
    ['Sales', 0, 10_00],
    ['Idle', 0, 0],
  ]);
  expect([tb.totalDebit, tb.totalCredit, tb.balanced]).toEqual([10_00, 10_00, true]);
});
