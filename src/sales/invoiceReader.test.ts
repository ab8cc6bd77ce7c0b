import { describe, expect, it } from 'vitest';
import mesaOcr from './fixtures/mesa-invoice.ocr.txt?raw';
import mesaPdf from './fixtures/mesa-invoice.pdf.txt?raw';
import northwindOcr from './fixtures/northwind-invoice.ocr.txt?raw';
import northwindPdf from './fixtures/northwind-invoice.pdf.txt?raw';
import { firstDate, nameKey, parseInvoiceText } from './invoiceReader';

// The text of two invoices made elsewhere, as the PDF text layer gives it
// (poppler keeps the columns apart with runs of spaces) and as text
// recognition reads a photo of the same page (single spaces).
const FIXTURES: Record<string, string> = {
  'northwind-invoice.pdf.txt': northwindPdf,
  'northwind-invoice.ocr.txt': northwindOcr,
  'mesa-invoice.pdf.txt': mesaPdf,
  'mesa-invoice.ocr.txt': mesaOcr,
};
const fixture = (name: string) => FIXTURES[name];

const customers = [
  { id: 1, name: 'Acme Corporation' },
  { id: 2, name: 'Beta LLC' },
  { id: 3, name: 'Northwind Supply' }, // the company itself
  { id: 4, name: 'Smith & Sons' },
  { id: 5, name: 'Smith' },
];
const products = [
  { id: 10, name: 'Widget' },
  { id: 11, name: 'bolts' },
  { id: 12, name: 'Logo design' },
];

describe('parseInvoiceText on invoice fixtures', () => {
  it.each(['northwind-invoice.pdf.txt', 'northwind-invoice.ocr.txt'])('reads %s', (name) => {
    const reading = parseInvoiceText(fixture(name), customers, 'Northwind Supply Co.', products);
    expect(reading).toMatchObject({
      customerId: 1, // "Acme Corp" is Acme Corporation; the ship-to "Beta LLC" is not the customer
      customerName: null,
      number: '2025-0417',
      date: '2025-04-17',
      dueDate: '2025-05-17',
      termsDays: 30,
      tax: 330, // the tax line's amount, not its percentage
      total: 16327,
    });
    expect(reading.lines.map(({ quantity, rate, amount, taxable, productId }) => [quantity, rate, amount, taxable, productId])).toEqual([
      [2, 1250, 2500, true, name.includes('pdf') ? 10 : null],
      [1.5, 8000, 12000, false, null],
      [3, 499, 1497, true, name.includes('pdf') ? 11 : null], // "Hardware:Bolts" is the product Bolts
    ]);
  });

  it('splits an item from its description where the PDF keeps them in columns', () => {
    const [widget, installation] = parseInvoiceText(fixture('northwind-invoice.pdf.txt'), customers, 'Northwind', products).lines;
    expect(widget).toMatchObject({ name: 'Widget', description: 'Blue widget, large' });
    expect(installation).toMatchObject({ name: 'Installation', description: 'On-site setup' });
  });

  it.each(['mesa-invoice.pdf.txt', 'mesa-invoice.ocr.txt'])('reads %s', (name) => {
    const reading = parseInvoiceText(fixture(name), customers, 'Mesa Design Studio', products);
    expect(reading).toMatchObject({
      customerId: 4, // the longest name that matches as whole words
      number: 'D-88',
      date: '2025-01-31',
      dueDate: null,
      termsDays: 0,
      tax: null,
      total: 128085,
    });
    expect(reading.lines).toEqual([
      {
        name: 'Logo design',
        description: 'Brand guidelines booklet', // the line under an item without a description
        quantity: 1,
        rate: 125000,
        amount: 125000,
        taxable: false,
        productId: 12,
      },
      { name: 'Print run', description: 'Print run', quantity: 250, rate: 12.34, amount: 3085, taxable: false, productId: null },
    ]);
  });
});

describe('parseInvoiceText rules', () => {
  const read = (text: string) => parseInvoiceText(text, customers, 'Northwind Supply Co.', products);

  it('takes a line as an item only when quantity times rate makes its amount', () => {
    const header = 'Item Qty Rate Amount\n';
    expect(read(`${header}Widget 2 12.50 25.00 T`).lines).toMatchObject([{ quantity: 2, rate: 1250, amount: 2500, taxable: true }]);
    expect(read(`${header}Widget 2 12.50 26.00`).lines).toEqual([]);
    expect(read(`${header}Widget 3 0.3333 1.00 NT`).lines).toMatchObject([{ amount: 100, taxable: false }]);
  });

  it('names an item from the lines collected since the one before', () => {
    const reading = read('Description Qty Rate Amount\nConsulting\nMarch workshop\nsecond day\n2 100.00 200.00\nTotal 200.00');
    expect(reading.lines).toMatchObject([{ name: 'Consulting', description: 'March workshop second day', amount: 20000 }]);
  });

  it('never takes the company for the customer, and keeps an unknown name as read', () => {
    expect(read('Bill To: Northwind Supply Co.\n1 Main St')).toMatchObject({ customerId: null, customerName: null });
    expect(read('BILL TO:  Zephyr Labs      Ship To: Acme Corp')).toMatchObject({ customerId: null, customerName: 'Zephyr Labs' });
    expect(read('Invoice 77\nNo bill-to here')).toMatchObject({ customerId: null, customerName: null, number: null });
  });

  it.each([
    ['Terms: Net 45', 45],
    ['Terms: Due on receipt', 0],
    ['Payment terms net 10', 10],
    ['Terms: COD', null],
  ])('%j gives %j days', (line, days) => {
    expect(read(line).termsDays).toBe(days);
  });

  it.each([
    ['on 1/31/2025', '2025-01-31'],
    ['2025-01-31', '2025-01-31'],
    ['Jan 31, 2025', '2025-01-31'],
    ['January 31 2025', '2025-01-31'],
    ['31-Jan-25', '2025-01-31'],
    ['2/30/2025', null],
    ['Feb 3, 2025 or 1/1/2025', '2025-02-03'],
  ])('the first date in %j is %j', (text, date) => {
    expect(firstDate(text)).toBe(date);
  });

  it('matches names by their key', () => {
    expect(nameKey('The Acme Corp. #42')).toBe('acme');
    expect(nameKey("O'Brien & Sons, LLC")).toBe("o'brien & sons");
  });
});
