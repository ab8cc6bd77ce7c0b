import { beforeEach, describe, expect, it } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeSelects } from '../testing/fakeSelects';
import { groupLiabilityAccount, loadPayrollLiabilities, recordTaxPayment } from './liabilityData';

beforeEach(() => resetDatabaseForTests());

const accounts = [
  { id: 10, code: '1000', name: 'Checking', type: 'asset', subtype: 'bank', parent_id: null },
  { id: 11, code: '1050', name: 'Gusto Tax Holding', type: 'asset', subtype: null, parent_id: null },
  { id: 23, code: '2300', name: 'Payroll Liabilities', type: 'liability', subtype: null, parent_id: null },
  { id: 24, code: '2301', name: 'Federal taxes', type: 'liability', subtype: null, parent_id: 23 },
  { id: 25, code: '2310', name: 'SUTA owed', type: 'liability', subtype: null, parent_id: null },
  { id: 26, code: '2000', name: 'FUTA bills', type: 'liability', subtype: 'payable', parent_id: null },
];

describe('loadPayrollLiabilities', () => {
  it('follows the payroll liabilities account, its sub-accounts and tax-named ones, and says what each payment paid', async () => {
    const back = fakeSelects([
      [/FROM settings/, []],
      [/FROM accounts/, accounts],
      [/AS held/, [{ held: 12345 }]],
      [/WITH stub AS/, [
        { date: '2025-03-07', transaction_id: 501, federal: 30000, state: 5000, local: 0, unemployment: 0, deductions: 2000, other: 0 },
        { date: '2025-03-14', transaction_id: 502, federal: 0, state: 0, local: 0, unemployment: 0, deductions: 0, other: 900 },
      ]],
      [/NOT EXISTS/, [{ transaction_id: 600, date: '2025-03-31', memo: '  ', account_id: 25, amount: -700 }]],
      [/s.amount > 0/, [
        { id: 701, date: '2025-04-15', kind: 'expense', memo: null, account_id: 23, amount: 35000, payee: 'IRS', tax_group: null, bank_text: 'EFTPS DEBIT' },
        { id: 700, date: '2025-04-01', kind: 'expense', memo: null, account_id: 23, amount: 2000, payee: null, tax_group: 'deductions', bank_text: null },
      ]],
      [/GROUP BY account_id/, [{ account_id: 23, amount: -1000 }, { account_id: 25, amount: -700 }]],
    ]);
    const owed = await loadPayrollLiabilities();
    expect(back.callsOf('plugin:sql|select').find((c) => /WITH stub AS/.test(String(c.query)))?.values).toEqual([23, 24, 25]);
    expect(owed.mainId).toBe(23);
    expect(owed.liabilities).toEqual([
      { id: 23, name: 'Payroll Liabilities', group: null, balance: 1000 },
      { id: 24, name: 'Federal taxes', group: null, balance: 0 },
      { id: 25, name: 'SUTA owed', group: 'unemployment', balance: 700 },
    ]);
    expect([owed.held, owed.holdingIds]).toEqual([12345, [11]]);
    expect(owed.payments.map((p) => [p.id, p.paidFor])).toEqual([
      [701, 'Taxes, 03/07/2025 payroll'],
      [700, 'Deductions, 03/07/2025 payroll'],
    ]);
    expect(owed.owed.rows).toEqual([
      { group: 'unemployment', owed: 700, oldest: '2025-03-31' },
      { group: 'other', owed: 900, oldest: '2025-03-14' },
    ]);
    expect(owed.owed.open.find((i) => i.group === 'unemployment')).toMatchObject({ text: 'SUTA owed', notPayroll: true, transactionId: 600 });
    expect(groupLiabilityAccount('unemployment', owed)).toBe(25);
    expect(groupLiabilityAccount('federal', owed)).toBe(23);
  });
});

describe('recordTaxPayment', () => {
  const txnOf = (kind: string, payeeId: number) => ({
    kind,
    date: '2025-04-15',
    memo: 'Payroll taxes: Federal income tax, Social Security, Medicare',
    payeeId,
    splits: [
      { accountId: 10, amount: -35000 },
      { accountId: 23, amount: 35000 },
    ],
  });
  const groupRow = [{ sql: 'INSERT INTO payroll_tax_payments (transaction_id, tax_group) VALUES ($1, $2)', params: [{ savedId: true }, 'federal'] }];

  it.each([
    ['a bank account: an expense', false, 'expense'],
    ['a tax holding account: a journal entry', true, 'journal'],
  ])('from %s, remembering the group', async (_, fromHolding, kind) => {
    const back = fakeSelects([[/FROM payees WHERE name/, [{ id: 77 }]]], { save_transactions: () => [900] });
    const id = await recordTaxPayment({ date: '2025-04-15', bankId: 10, fromHolding, liabilityId: 23, amount: 35000, group: 'federal', paidTo: ' irs ', reference: ' ' });
    expect(id).toBe(900);
    expect(back.callsOf('save_transactions')).toEqual([
      { saves: [{ id: null, txn: txnOf(kind, 77), also: groupRow, appliesToSaved: [], attachments: [] }], before: [], delete: [] },
    ]);
  });

  it('adds a payee it names for the first time in the same write', async () => {
    const back = fakeSelects([[/FROM payees WHERE name/, []]], { new_row_id: () => 78, save_transactions: () => [901] });
    await recordTaxPayment({ date: '2025-04-15', bankId: 10, fromHolding: false, liabilityId: 23, amount: 35000, group: 'federal', paidTo: 'City Tax', reference: '' });
    expect(back.callsOf('save_together')).toEqual([]);
    expect(back.callsOf('save_transactions')).toEqual([
      {
        saves: [{ id: null, txn: txnOf('expense', 78), also: groupRow, appliesToSaved: [], attachments: [] }],
        before: [{ sql: 'INSERT INTO payees (name, id) VALUES ($1, $2)', params: ['City Tax', 78] }],
        delete: [],
      },
    ]);
  });
});
