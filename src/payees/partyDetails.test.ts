import { describe, expect, test } from 'vitest';
import type { PartyRow, PayeeTransaction } from '../ledger';
import { activityCells, contactProblem, detailLine } from './partyDetails';

const party = (fields: Partial<PartyRow>): PartyRow => ({ terms_days: null, tax_exempt: 0, track_1099: 0, ...fields }) as PartyRow;
const txn = (kind: string, total: number, paid: number | null, due: string | null = null): PayeeTransaction => ({
  id: 1, kind, date: '2025-03-01', reference: null, due_date: due, memo: null, total, paid,
});

describe('the customer and vendor page', () => {
  test('details: terms, 1099 and the last four of a stored account number', () => {
    expect(detailLine(party({ terms_days: 30, track_1099: 1, bank_account: '1234-5678 9012' }), { Region: 'East' })).toEqual([
      'Terms: Net 30',
      '1099 · no tax ID yet',
      'ACH: account ••9012',
      'Region: East',
    ]);
    expect(detailLine(party({ terms_days: 0, tax_exempt: 1, credit_limit: 500000 }), {})).toEqual(['Terms: Due on receipt', 'Tax exempt', 'Credit limit $5,000.00']);
  });

  test('numbers locked on this computer show their stored hint, or no digits when they have none', () => {
    expect(detailLine(party({ track_1099: 1, tax_id: 'enc1:c2VhbGVkIHRheCBpZA==:6789', bank_account: 'enc1:c2VhbGVkIGFjY3Q=:' }), {})).toEqual([
      '1099 · Tax ID ••6789',
      'ACH: account ••••',
    ]);
  });

  test.each([
    ['a payment of 300.00 applied 200.00 shows 100.00 of credit', txn('payment', 30000, 20000), { balance: '100.00', status: 'Credit' }],
    ['a fully applied payment shows no balance', txn('payment', 30000, 30000), { balance: '', status: '' }],
    ['a part-paid invoice', txn('invoice', 50000, 20000, '2999-01-01'), { balance: '300.00', status: 'Partially paid' }],
    ['an overdue invoice', txn('invoice', 50000, 0, '2025-03-31'), { balance: '500.00', status: 'Overdue' }],
    ['an expense, whose paid is unknown', txn('expense', 5000, null), { balance: '', status: '' }],
  ])('activity: %s', (_, row, expected) => {
    expect(activityCells(row, '2025-04-15')).toEqual(expected);
  });

  test.each([
    [{ name: ' ', email: null }, 'Give the contact a name.'],
    [{ name: 'Jo', email: 'jo@example' }, "That email doesn't look right."],
    [{ name: 'Jo', email: 'jo@example.com' }, null],
    [{ name: 'Jo', email: '' }, null],
  ])('contact %o', (contact, problem) => {
    expect(contactProblem(contact)).toBe(problem);
  });
});
