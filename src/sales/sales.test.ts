import { describe, expect, it } from 'vitest';
import { documentMatches, documentSearchSql, matchDocumentSearch } from './documentSearch';
import { nextInvoiceNumber } from '../ledger';
import { allocatePayment, type AllocationRow } from './payments';

const row = (invoiceId: number, open: number, amount: string, selected = amount !== ''): AllocationRow => ({
  invoiceId, number: String(1000 + invoiceId), open, amount, selected,
});

describe('allocatePayment', () => {
  it('keeps what is received beyond the applied sum as credit', () => {
    const a = allocatePayment(10, 3, [row(1, 40000, '300.00')], 'in', '500.00');
    expect(a.lines).toEqual([{ accountId: 10, amount: 50000 }, { accountId: 3, amount: -50000 }]);
    expect([a.applications, a.total, a.credit, a.canSave]).toEqual([[{ invoiceId: 1, amount: 30000 }], 50000, 20000, true]);
  });

  it('receives just what is applied when nothing is typed', () => {
    const a = allocatePayment(10, 3, [row(1, 10000, '100'), row(2, 5000, '50')], 'in', '');
    expect([a.total, a.credit]).toEqual([15000, 0]);
  });

  it.each([
    ['applied beyond what was received', [row(1, 90000, '600')], '500', "You've applied 600.00, more than the 500.00 received."],
    ['an unreadable amount received', [row(1, 90000, '100')], 'lots', 'Enter the amount received, like 500 or 1,250.00.'],
    ['nothing chosen', [row(1, 100, '')], '', 'Choose at least one invoice.'],
    ['more than is open', [row(1, 100, '5')], '', 'Fix the highlighted invoices.'],
  ])('%s', (_name, rows, received, error) => expect(allocatePayment(10, 3, rows, 'in', received).errors).toContain(error));

  it('marks each row that asks too much', () => {
    expect(allocatePayment(10, 3, [row(1, 100, '5'), row(2, 100, '0')], 'in').rowErrors).toEqual([
      'Only 1.00 is left on invoice 1001.',
      'Enter an amount greater than zero.',
    ]);
  });

  it('names the control account of the caller: a customer refund needs receivables', () => {
    const refund = allocatePayment(10, null, [row(1, 8000, '80')], 'out', '', { document: 'credit memo', control: 'Receivable' });
    expect(refund.errors).toEqual(['Add an Accounts Receivable account to the Chart of Accounts first.']);
    const none = allocatePayment(10, 3, [row(1, 8000, '')], 'out', '', { document: 'credit memo', control: 'Receivable' });
    expect(none.errors).toEqual(['Choose at least one credit memo.']);
    const vendor = allocatePayment(10, 5, [row(1, 8000, '80.00')], 'in', '', { document: 'vendor credit', control: 'Payable' });
    expect(vendor.lines).toEqual([{ accountId: 10, amount: 8000 }, { accountId: 5, amount: -8000 }]);
  });

  it('numbers invoices after the largest all-digit reference', () => {
    expect(nextInvoiceNumber(['1001', 'INV-7', '1044', null])).toBe('1045');
    expect(nextInvoiceNumber(['A1'])).toBe('1001');
    expect(nextInvoiceNumber(['99999999999999999999'])).toBe('100000000000000000000');
  });
});

describe('matchDocumentSearch', () => {
  const doc = (amount: number, ...texts: string[]) => ({ texts, amount });
  const cases: [string, { texts: string[]; amount: number }, boolean][] = [
    ['>100', doc(10001), true],
    ['>100', doc(10000), false],
    ['>$1,000', doc(-100001), true],
    ['<=50', doc(5000), true],
    ['$250', doc(25000), true],
    ['250', doc(25000), true],
    ['250', doc(1, 'order 250 boxes'), true],
    ['acme 03/', doc(1, 'Acme Co', '03/14/2025'), true],
    ['acme 04/', doc(1, 'Acme Co', '03/14/2025'), false],
    ['>', doc(1), true],
    ['', doc(1), true],
  ];
  it.each(cases)('%s on %j is %s', (text, d, hit) => expect(documentMatches(matchDocumentSearch(text), d.texts, d.amount)).toBe(hit));

  it('binds every typed value as a parameter', () => {
    expect(documentSearchSql(matchDocumentSearch(">$1,000"), 'h', 'a', 4)).toEqual({ sql: 'a > $4', params: [100000] });
    expect(documentSearchSql(matchDocumentSearch("o'brien 250"), 'h', 'a', 2)).toEqual({
      sql: '(instr(lower(h), $2) > 0 AND instr(lower(h), $3) > 0)',
      params: ["o'brien", '250'],
    });
    expect(documentSearchSql(matchDocumentSearch('250'), 'h', 'a', 1)).toEqual({ sql: '((instr(lower(h), $1) > 0) OR a = $2)', params: ['250', 25000] });
  });
});
