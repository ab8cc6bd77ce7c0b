import { describe, expect, test } from 'vitest';
import mesaPdf from './fixtures/mesa-invoice.pdf.txt?raw';
import { parseInvoiceText } from './invoiceReader';
import { droppedInvoiceText, firstInvoiceFile, invoiceFill, looksLikeInvoice, readingDifferences } from './invoiceImport';
import { summarizeDocumentLines } from './lines';

const customers = [{ id: 7, name: 'Smith & Sons' }];
const products = [{ id: 40, name: 'Logo design' }];

describe('filling a new invoice from a read invoice', () => {
  test('the Mesa invoice fills customer, number, date, terms and both lines, and comes to its own total', () => {
    const reading = parseInvoiceText(mesaPdf, customers, 'Mesa Design Studio', products);
    expect(looksLikeInvoice(reading)).toBe(true);
    const fill = invoiceFill(reading, { date: '2025-05-01', terms: 30, customerCategory: 11 }, (id) => (id === 40 ? 12 : null), 'mesa.pdf');
    expect(fill).toMatchObject({ number: 'D-88', date: '2025-01-31', terms: 0, dueDate: '2025-01-31' });
    expect(fill.message).toBe('Filled customer, number, date, 2 lines from mesa.pdf. Check before saving.');
    expect(fill.lines!.map((l) => [l.accountId, l.productId, l.description, l.quantity, l.rate])).toEqual([
      [12, 40, 'Brand guidelines booklet', '1', '1,250.00'],
      [11, null, 'Print run (250 at 0.1234)', '1', '30.85'],
    ]);
    const total = summarizeDocumentLines(3, fill.lines!, null).total;
    expect(readingDifferences(reading, total)).toEqual({ unknownCustomer: null, total: null });
  });

  test('a due date read sets the terms; a reading with a number and no lines is not an invoice to fill', () => {
    const reading = parseInvoiceText('Invoice # 77\nDate: 2025-03-01\nDue date: 2025-03-31\n', [], 'Us', []);
    expect(looksLikeInvoice(reading)).toBe(false);
    expect(invoiceFill(reading, { date: '2025-05-01', terms: null, customerCategory: null }, () => null, 'x.pdf')).toMatchObject({
      number: '77', terms: 30, dueDate: '2025-03-31', lines: null, message: 'Filled number, date from x.pdf. Check before saving.',
    });
  });

  test('an unknown customer and a different total are pointed out', () => {
    const reading = parseInvoiceText('Bill To: Zed Corp\nInvoice # 9\nWidget 2 12.50 25.00 T\nTax 1.81\nTotal 26.81\n', customers, 'Us', []);
    expect(readingDifferences(reading, 2500)).toEqual({
      unknownCustomer: 'Zed Corp',
      total: "The original's total is 26.81 (tax 1.81); this invoice comes to 25.00. Check the sales tax rate and lines.",
    });
  });
});

describe('a file dropped on a new invoice', () => {
  test('the first file whose name ends like a PDF or photo is read, whatever the letter case', () => {
    const cases: [string[], string | null][] = [
      [['/d/notes.txt', '/d/Scan.JPEG', '/d/b.pdf'], '/d/Scan.JPEG'],
      [['/d/a.HEIF'], '/d/a.HEIF'],
      [['/d/a.tif', '/d/b.png'], '/d/a.tif'],
      [['/d/a.pdf.txt', '/d/archive.zip'], null],
      [[], null],
    ];
    for (const [paths, expected] of cases) expect(firstInvoiceFile(paths), paths.join()).toBe(expected);
  });

  test('a reading with a number and a line is offered with its customer, count and total', () => {
    const reading = parseInvoiceText('Bill To: Smith & Sons\nInvoice # 9\nWidget 2 12.50 25.00 T\nTax 1.81\nTotal 26.81\n', customers, 'Us', []);
    expect(droppedInvoiceText(reading, 'inv.pdf', 'Smith & Sons')).toBe('inv.pdf looks like an invoice (Smith & Sons · 9 · 1 line · 26.81).');
    // Without a total read, the lines and the tax make it.
    const untotalled = parseInvoiceText('Bill To: Zed Corp\nInvoice # 10\nWidget 2 12.50 25.00\nBolt 1 3.00 3.00\n', customers, 'Us', []);
    expect(droppedInvoiceText(untotalled, 'z.png', null)).toBe('z.png looks like an invoice (Zed Corp · 10 · 2 lines · 28.00).');
  });

  test('a number without item lines shows no banner', () => {
    const reading = parseInvoiceText('Invoice # 77\nDate: 2025-03-01\n', customers, 'Us', []);
    expect(droppedInvoiceText(reading, 'x.pdf', null)).toBeNull();
  });
});
