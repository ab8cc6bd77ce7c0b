import { describe, expect, it } from 'vitest';
import {
  billRecord,
  billSavedText,
  changeToBillHint,
  changeToBillProblem,
  creditProblem,
  dueDateFor,
  expenseQueueWrites,
  expenseToBillRecords,
  savedTerms,
  showsPrintLater,
  termsFromDueDate,
  tickCreditRow,
  type CreditRow,
} from './purchaseForms';

describe('bill terms and due dates', () => {
  it('moves the due date with the terms, and the terms with a typed due date', () => {
    expect(dueDateFor('2025-03-01', 15)).toBe('2025-03-16');
    expect(termsFromDueDate('2025-03-01', '2025-02-20')).toBeNull();
    expect(termsFromDueDate('2025-03-01', '2025-03-31')).toBe(30);
    expect([savedTerms('2025-03-01', null), savedTerms('2025-03-10', '2025-03-01')]).toEqual([null, 0]);
  });
});

describe('a vendor credit applied to open bills', () => {
  const rows: CreditRow[] = [
    { invoiceId: 1, number: 'B-1', dueDate: null, open: 8000, amount: '' },
    { invoiceId: 2, number: 'B-2', dueDate: null, open: 8000, amount: '' },
  ];

  it('ticks what is left of the credit, up to what a bill owes', () => {
    let ticked = tickCreditRow(rows, 1, true, 10000, 0);
    expect(ticked[0].amount).toBe('80.00');
    ticked = tickCreditRow(ticked, 2, true, 10000, 0);
    expect(ticked[1].amount).toBe('20.00');
    expect(tickCreditRow(ticked, 1, false, 10000, 0)[0].amount).toBe('');
  });

  it.each<[string, string[], string | null]>([
    ['within the credit', ['60', '40'], null],
    ['more than the credit', ['60', '50'], "You've applied more than the credit's total."],
    ['more than a bill owes', ['90', ''], "You can't apply more than a bill's balance."],
    ['an amount that does not read', ['six', ''], 'Enter amounts like 50 or 125.00.'],
    ['a negative amount', ['-5', ''], 'Enter amounts like 50 or 125.00.'],
  ])('%s', (_, amounts, problem) => {
    expect(creditProblem(rows.map((r, i) => ({ ...r, amount: amounts[i] })), 10000, 0)).toBe(problem);
  });

  it('saves a credit turned around, with what it applies', () => {
    const record = billRecord({ kind: 'vendor_credit', date: '2025-03-01', dueDate: '2025-03-31', reference: ' C-1 ', memo: '', payeeId: 4, splits: [{ accountId: 5, amount: -500 }, { accountId: 17, amount: 500 }], applications: [{ invoiceId: 1, amount: 500 }] });
    expect(record).toEqual({ kind: 'vendor_credit', date: '2025-03-01', reference: 'C-1', payeeId: 4, splits: [{ accountId: 5, amount: 500 }, { accountId: 17, amount: -500 }], applications: [{ invoiceId: 1, amount: 500 }] });
    expect(billSavedText('vendor_credit', 'Vern', 10000, 6000)).toBe('Saved a 100.00 credit from Vern, 60.00 applied to bills.');
    expect(billSavedText('bill', 'Vern', 10000, 0)).toBe('Saved bill from Vern (100.00).');
  });
});

describe('expenses', () => {
  it('shows Print later for bank accounts only, and queues or unqueues with the save', () => {
    expect([showsPrintLater('expense', 'bank'), showsPrintLater('expense', 'credit_card'), showsPrintLater('deposit', 'bank')]).toEqual([true, false, false]);
    expect(expenseQueueWrites('expense', false, false)).toEqual([]);
    expect(expenseQueueWrites('expense', false, true)[0].sql).toContain('DELETE FROM checks_to_print');
    expect(expenseQueueWrites('expense', true, false)[0].sql).toContain('INSERT INTO checks_to_print');
    expect(expenseQueueWrites('deposit', false, true)).toEqual([]);
  });

  it('changes an expense to a bill, paid or owed', () => {
    const expense = { kind: 'expense', date: '2025-03-01', reference: '1001', payeeId: 4, splits: [{ id: 70, accountId: 1, amount: -12000 }, { id: 71, accountId: 17, amount: 12000 }] };
    const owed = expenseToBillRecords(9, expense, 5, '2025-03-31', null);
    expect(owed.bill).toEqual({ ...expense, kind: 'bill', dueDate: '2025-03-31', splits: [{ id: 70, accountId: 5, amount: -12000 }, { id: 71, accountId: 17, amount: 12000 }] });
    expect(owed.payment).toBeNull();
    const paid = expenseToBillRecords(9, expense, 5, '2025-03-31', { date: '2025-03-05', accountId: 1, reference: '' });
    expect(paid.payment).toEqual({ kind: 'bill_payment', date: '2025-03-05', payeeId: 4, splits: [{ accountId: 1, amount: -12000 }, { accountId: 5, amount: 12000 }], applications: [{ invoiceId: 9, amount: 12000 }] });
    expect(changeToBillProblem(5, '2025-03-31', { date: '', accountId: 1 })).toBe('Enter when it was paid and the account it was paid from.');
    expect(changeToBillHint('2025-03-01', 12000, null)).toBe("The cost stays on 03/01/2025, so Profit & Loss doesn't change. The bank balance goes back up, and the 120.00 shows as owed in Accounts Payable until it's paid.");
  });
});
