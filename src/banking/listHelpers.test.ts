import { describe, expect, it } from 'vitest';
import { candidateNote, duplicateNote } from './candidates';
import { columnNames, withOneAmountColumn, withSeparateColumns } from './csvLines';
import { findMatchLists, nothingToMatchText } from './recording';
import type { Candidate, OpenDocument } from './types';

const candidate = (transactionId: number, date: string, amount: number, label: string): Candidate => ({
  splitId: transactionId, transactionId, date, amount, label, kind: 'deposit',
});

describe('notes under matched and duplicated lines', () => {
  it('words a pair, a group and a single match', () => {
    const lines = new Map([[1, { amount: 60000 }], [2, { amount: 40000 }]]);
    const deposit = candidate(30, '2025-04-03', 100000, 'Deposit');
    expect(candidateNote({ id: 1 }, { ...deposit, lines: [1, 2] }, lines).text).toBe('With the 400.00 line, matches Deposit on 04/03/2025');
    const members = [candidate(31, '2025-06-01', 20000, 'Payment · Ann'), candidate(32, '2025-06-02', 10000, 'Payment · Bo')];
    expect(candidateNote({ id: 1 }, { ...members[0], group: members, label: 'Payment · Ann, Payment · Bo' }, lines)).toEqual({
      text: 'Matches 2 payments together: Payment · Ann, Payment · Bo',
      title: 'Payment · Ann, 06/01/2025, 200.00\nPayment · Bo, 06/02/2025, 100.00',
    });
    expect(candidateNote({ id: 1 }, deposit, lines).text).toBe('Matches Deposit on 04/03/2025');
  });

  it('names where the handled line came from', () => {
    const handled = { id: 9, date: '2025-03-07', amount: -700, description: 'CAFE 12', external_id: 'ofx:77', linked: 'Expense · Cafe' };
    expect(duplicateNote(handled)).toEqual({
      text: 'Same as Expense · Cafe from an OFX/QFX file, 03/07/2025',
      title: "Already in your books as “CAFE 12”. Merging keeps the bank's text on it.",
    });
  });
});

describe('the CSV mapping choices', () => {
  it('names columns by the header, else by number', () => {
    const rows = [['Date', '', 'Amount'], ['1/1/25', 'x', '1', 'extra']];
    expect(columnNames(rows, { hasHeader: true, date: 0, description: 1, amount: 2 })).toEqual(['Date', 'Column 2', 'Amount', 'Column 4']);
    expect(columnNames(rows, { hasHeader: false, date: 0, description: 1, amount: 2 })).toEqual(['Column 1', 'Column 2', 'Column 3', 'Column 4']);
  });

  it('switches between one amount column and separate out and in columns', () => {
    expect(withSeparateColumns({ hasHeader: true, date: 0, description: 1, amount: 4, flipSign: true })).toEqual({
      hasHeader: true, date: 0, description: 1, debit: 4, credit: 5,
    });
    expect(withSeparateColumns({ hasHeader: true, date: 0, description: 1, debit: 6, credit: 7 })).toMatchObject({ debit: 2, credit: 3 });
    expect(withOneAmountColumn({ hasHeader: true, date: 0, description: 1, debit: 6, credit: 7 })).toEqual({ hasHeader: true, date: 0, description: 1, amount: 6 });
    expect(withOneAmountColumn({ hasHeader: true, date: 0, description: 1 })).toMatchObject({ amount: 2 });
  });
});

describe('Find a match lists', () => {
  const documents: OpenDocument[] = [
    { id: 1, payee_id: 1, payee: 'Bo Lee', number: '1001', date: '2025-05-02', open: 12500, control_id: 3 },
    { id: 2, payee_id: 2, payee: 'Ann Lee', number: '1002', date: '2025-05-03', open: 5000, control_id: 3 },
    { id: 3, payee_id: 2, payee: 'Ann Lee', number: null, date: '2025-05-01', open: 7500, control_id: 3 },
  ];
  const candidates = [candidate(10, '2025-06-20', 9000, 'Deposit'), candidate(11, '2025-04-01', 9000, 'Deposit · Far'), candidate(12, '2025-06-11', -300, 'Expense')];
  const base = {
    documents, candidates, line: { date: '2025-06-10', amount: 9000 }, payeeName: 'Ann Lee', search: '', within60: true,
    chosenDocuments: new Set<number>(), chosenTransactions: new Set<number>(),
  };

  it('lists the payee\'s documents by date and near transactions of the same sign', () => {
    const lists = findMatchLists(base);
    expect([lists.limitedToPayee, lists.documents.map((d) => d.id), lists.transactions.map((t) => t.transactionId)]).toEqual([true, [3, 2], [10]]);
    expect(findMatchLists({ ...base, within60: false }).transactions.map((t) => t.transactionId)).toEqual([10, 11]);
  });

  it('searches every payee, keeping what was chosen', () => {
    const lists = findMatchLists({ ...base, search: '125.00', chosenDocuments: new Set([2]), chosenTransactions: new Set([11]) });
    expect(lists.documents.map((d) => d.id)).toEqual([2, 1]);
    expect(lists.transactions.map((t) => t.transactionId)).toEqual([11]);
    expect(findMatchLists({ ...base, search: 'far', within60: false }).transactions.map((t) => t.transactionId)).toEqual([11]);
  });

  it('says so when nothing is there', () => {
    expect(nothingToMatchText(1, 'invoice', 'Ann Lee')).toBe('No open invoices for Ann Lee and nothing in this account waiting for a match. Search to see others.');
    expect(nothingToMatchText(1, 'bill', ' ')).toBe('No open bills and nothing in this account waiting for a match. Search to see others.');
    expect(nothingToMatchText(3, 'bill', 'x')).toBe('Nothing in this account waiting for a match. Search to see others.');
  });
});
