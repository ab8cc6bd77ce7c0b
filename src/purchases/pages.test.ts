import { describe, expect, it } from 'vitest';
import type { ChangeSet } from '../audit';
import { expensesCsv, filterExpenses, pageOfExpenses, type ExpenseRow } from './expensesPage';
import { readChangeDetail, timelineEntries } from './recent';
import { classify1099, csvRows1099, default1099Year, nextSort1099, sorted1099, status1099, years1099, type Payments1099Row } from './vendors1099';

describe('1099 vendors', () => {
  const row = (id: number, name: string, fields: Partial<Payments1099Row>): Payments1099Row => ({ id, name, track_1099: 1, tax_id: '12-3456789', address: '1 Road', bank_paid: 0, card_paid: 0, ...fields });
  const rows = [
    row(1, 'Anna Law', { bank_paid: 70000, card_paid: 500000, tax_id: null, address: ' ' }),
    row(2, 'bo Rent', { bank_paid: 50000 }),
    row(3, 'Cy Design', { track_1099: 0, bank_paid: 90000 }),
    row(4, 'Dee Small', { track_1099: 0, bank_paid: 10000 }),
  ];

  it('compares bank payments with the year threshold and lists what is missing', () => {
    const { threshold, tracked, toReview } = classify1099(rows, 2025);
    expect(threshold).toBe(60000);
    expect(tracked.map((t) => [t.name, t.needs1099, t.missing])).toEqual([['Anna Law', true, ['tax ID', 'address']], ['bo Rent', false, []]]);
    expect(toReview.map((t) => t.name)).toEqual(['Cy Design']);
    expect(status1099(tracked[0], threshold)).toBe('Needs 1099 Missing tax ID and address');
    expect(status1099(tracked[1], threshold)).toBe('Under 600.00');
    expect(classify1099(rows, 2026).threshold).toBe(200000);
  });

  it('opens on last year until March, and offers the years of the books', () => {
    expect([default1099Year('2026-02-10'), default1099Year('2026-04-01')]).toEqual([2025, 2026]);
    expect(years1099('2026-02-10', '2024-05-01', 2025)).toEqual([2026, 2025, 2024]);
    expect(years1099('2026-02-10', null, 2020)).toEqual([2026, 2020]);
  });

  it('sorts by a column, reversed, then as classified', () => {
    const { tracked } = classify1099(rows, 2025);
    let sort = nextSort1099(null, 'vendor');
    expect(sorted1099(tracked, sort).map((r) => r.id)).toEqual([1, 2]);
    sort = nextSort1099(sort, 'vendor');
    expect(sorted1099(tracked, sort).map((r) => r.id)).toEqual([2, 1]);
    expect(nextSort1099(sort, 'vendor')).toBeNull();
    expect(nextSort1099(null, 'bank')).toEqual({ column: 'bank', descending: true });
  });

  it('exports the full tax ID, or says it is locked', () => {
    const { tracked } = classify1099([row(1, 'Anna', { bank_paid: 70000, tax_id: 'enc1:abc:6789' })], 2025);
    expect(csvRows1099(tracked)[1]).toEqual(['Anna', '(locked on this computer)', '1 Road', '700.00', '0.00', 'Yes']);
  });
});

describe('expenses page', () => {
  const names: Record<number, string> = { 17: 'Office Supplies', 18: 'Rent' };
  const expense = (id: number, fields: Partial<ExpenseRow>): ExpenseRow => ({
    id, date: '2025-03-01', reference: null, memo: null, payee: null, paid_from_id: 1, total: 0, category_ids: '17', attachments: 0, ...fields,
  });
  const rows = [
    expense(1, { payee: 'Office Supply', total: 4500 }),
    expense(2, { payee: 'Ola Paper', total: 14520, category_ids: '18' }),
    expense(3, { payee: 'Office Supply', memo: 'VOID: wrong card', total: 0, paid_from_id: 2 }),
  ];
  const name = (id: number) => names[id] ?? '';

  it('finds every word in payee, memo, number, categories and amount', () => {
    expect(filterExpenses(rows, { paidFrom: null, category: null, search: 'office 45' }, name).map((r) => r.id)).toEqual([1]);
    expect(filterExpenses(rows, { paidFrom: null, category: 18, search: '' }, name).map((r) => r.id)).toEqual([2]);
    expect(filterExpenses(rows, { paidFrom: 2, category: null, search: 'void' }, name).map((r) => r.id)).toEqual([3]);
  });

  it('pages by a hundred and totals what is filtered, voids adding nothing', () => {
    const many = Array.from({ length: 250 }, (_, i) => expense(i, { total: 100 }));
    expect([pageOfExpenses(many, 0).pages, pageOfExpenses(many, 7).page, pageOfExpenses(many, 2).rows.length]).toEqual([3, 2, 50]);
    expect(pageOfExpenses(rows, 0).total).toBe(19020);
  });

  it('exports the rows and a total', () => {
    const csv = expensesCsv('Acme: LLC', '2025-01-01', '2025-03-31', rows.slice(0, 1), name, () => 'Checking');
    expect(csv.fileName).toBe('Acme- LLC - Expenses - 2025-01-01 to 2025-03-31.csv');
    expect(csv.rows.slice(4)).toEqual([
      ['Date', 'No.', 'Vendor', 'Category', 'Paid from', 'Memo', 'Amount'],
      ['2025-03-01', '', 'Office Supply', 'Office Supplies', 'Checking', '', '45.00'],
      ['', '', '', '', '', 'Total', '45.00'],
    ]);
  });
});

describe('document timeline', () => {
  it.each([
    ['Memo: paper → ink', { label: 'Memo', before: 'paper', after: 'ink' }],
    ['Changed Office Supplies: debit 40.00 → debit 60.00', { label: 'Total', before: '40.00', after: '60.00' }],
    ['Changed Line (Sales): credit 10.00 → credit 12.00', { label: 'Sales', before: '10.00', after: '12.00' }],
    ['Date 03/01/2025 → 03/02/2025', { label: 'Date', before: '03/01/2025', after: '03/02/2025' }],
    ['Attached receipt.pdf', { after: 'Attached receipt.pdf' }],
  ])('reads %s', (text, detail) => {
    expect(readChangeDetail(text)).toEqual(detail);
  });

  const set = (key: string, at: string, fields: Partial<ChangeSet>): ChangeSet => ({ key, at, user: null, category: 'transaction', action: 'edited', title: 'Bill payment', txnId: 9, details: [], ...fields });

  it('shows the document, what payments applied to it, and its e-mails, newest first', () => {
    const sets = [
      set('a', '2025-03-01T10:00:00.000Z', { action: 'created', txnId: 5, title: 'Bill B-1', details: ['Date 03/01/2025', 'Total 100.00'] }),
      set('b', '2025-03-02T10:00:00.000Z', { details: ['Applied 40.00 to Bill B-1'] }),
      set('c', '2025-03-03T10:00:00.000Z', { details: ['No longer applied 40.00 to Bill B-1', 'Applied 60.00 to Bill B-1', 'Applied 5.00 to Bill B-2'] }),
      set('d', '2025-03-04T10:00:00.000Z', { details: ['Applied 5.00 to Bill B-2'] }),
    ];
    const events = [{ id: 1, kind: 'emailed', detail: 'ap@vern.test', at: '2025-03-05T10:00:00.000Z' }, { id: 2, kind: 'reminder', detail: null, at: '2025-03-06T10:00:00.000Z' }];
    const entries = timelineEntries(5, sets, 'Bill B-1', events);
    expect(entries.map((e) => [e.key, e.text, e.details, e.money])).toEqual([
      ['e2', 'Reminder emailed', [], false],
      ['e1', 'Emailed to ap@vern.test', [], false],
      ['c', 'Bill payment', [{ label: 'Applied', before: '40.00', after: '60.00' }], true],
      ['b', 'Bill payment', [{ label: 'Applied', after: '40.00' }], true],
      ['a', 'Created', [{ after: 'Total 100.00' }], false],
    ]);
  });
});
