import { describe, expect, test } from 'vitest';
import { documentHistory, emptyListText, filterDocuments, listDocuments, listFigures, type ListDocument } from './documentList';

const doc = (id: number, payee: string, date: string, due: string | null, total: number, paid = 0, number: string | null = String(1000 + id)): ListDocument => ({
  id,
  payee_id: id,
  payee,
  number,
  date,
  due_date: due,
  memo: null,
  total,
  paid,
});

const TODAY = '2025-04-15';
const documents = listDocuments(
  [
    doc(1, 'Acme', '2025-03-02', '2025-04-01', 25000),
    doc(2, 'Acme', '2025-02-10', '2025-03-10', 5000, 5000),
    doc(3, 'Beta LLC', '2025-03-20', '2025-04-30', 150000, 20000),
    doc(4, 'Cole', '2025-04-01', '2025-05-01', 9999, 0, '250'),
    doc(5, 'Dee', '2025-04-02', '2025-05-02', 10000),
  ],
  TODAY,
);
const ids = (tab: Parameters<typeof filterDocuments>[1], search: string) => filterDocuments(documents, tab, search).shown.map((d) => d.id);

describe('the invoice list in memory', () => {
  test.each([
    ['>100', [1, 3]],
    ['>$1,000', [3]],
    ['$250', [1]],
    ['250', [1, 4]],
    ['<=100', [2, 4, 5]],
    ['acme 03/', [1, 2]],
    ['beta 04/30', [3]],
    ['>', [1, 2, 3, 4, 5]],
  ])('searching %s', (search, expected) => {
    expect(ids('all', search).sort()).toEqual(expected);
  });

  test('a fully paid invoice past its due date is under Paid, not Overdue', () => {
    expect(ids('paid', '')).toEqual([2]);
    expect(ids('overdue', '')).toEqual([1]);
    expect(ids('unpaid', '')).toEqual([1, 3, 4, 5]);
  });

  test('the figures count what is still owed, and the count beside the search is of the tab', () => {
    expect(listFigures(documents)).toEqual({ unpaid: 25000 + 130000 + 9999 + 10000, unpaidCount: 4, overdue: 25000, overdueCount: 1 });
    expect(filterDocuments(documents, 'unpaid', 'acme')).toMatchObject({ tabCount: 4 });
  });

  test('empty texts', () => {
    expect(emptyListText('customer', false, '')).toBe('No invoices yet. Create your first one with New invoice.');
    expect(emptyListText('vendor', true, '')).toBe('No bills here.');
    expect(emptyListText('customer', true, ' zed ')).toBe('No invoices here match “zed”.');
  });

  test("a row's history merges its e-mails and payments by date", () => {
    const lines = documentHistory(
      'customer',
      [
        { kind: 'emailed', detail: 'a@x.com', at: '2025-03-03T10:00:00.000Z' },
        { kind: 'reminder', detail: null, at: '2025-03-20T10:00:00.000Z' },
      ],
      [{ payment_id: 9, date: '2025-03-10', amount: 10000 }],
    );
    expect(lines.map((l) => [l.date, l.text])).toEqual([
      ['2025-03-03', 'Invoice emailed to a@x.com'],
      ['2025-03-10', 'Payment received: 100.00'],
      ['2025-03-20', 'Reminder emailed'],
    ]);
  });
});
