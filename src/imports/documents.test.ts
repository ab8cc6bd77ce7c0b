import { describe, expect, test } from 'vitest';
import { readCsv } from '../banking';
import { readBillText } from './billText';
import { parseDocumentRows } from './documentRows';
import { applyRememberedCategories, billsFromDocuments, readRememberedCategories, rememberCategories } from './prefilledBills';

const PAYEES = [
  { id: 1, name: 'Acme Supply Co.' },
  { id: 2, name: 'Acme' },
  { id: 3, name: 'Northwind Traders, Inc.' },
];

const INVOICE_PDF_TEXT = `Acme Supply Co.
12 Harbor Road
Portland, OR 97201

INVOICE
Invoice # [A-1042]
Invoice Date: Mar 5, 2025
Due Date: 04/04/2025

Bill To:   Bright Bakery LLC

Description        Qty     Amount
Flour sacks         10     1,100.00
Subtotal                   1,100.00
Tax                           134.56
Total                      1,500.00
Amount Due $1,234.56`;

describe('readBillText', () => {
  test('reads the labelled fields of a bill and prefers the longest payee name', () => {
    expect(readBillText(INVOICE_PDF_TEXT, PAYEES, 'Bright Bakery LLC')).toEqual({
      vendorId: 1,
      vendorName: null,
      number: 'A-1042',
      billDate: '2025-03-05',
      dueDate: '2025-04-04',
      amount: 123456,
    });
  });

  test.each([
    ['a table of labels over values', 'Northwind Traders\nInvoice No.   Date   Due Date\nNW-77   2025-06-01   2025-07-01\nTotal   88.10', { number: 'NW-77', billDate: '2025-06-01', dueDate: '2025-07-01', amount: 8810, vendorId: 3 }],
    ['a service period ending the bill date', 'Paper Co\nBill date: 1/1/2025 to 1/31/2025\nTotal 45.00', { billDate: '2025-01-31', amount: 4500, vendorName: 'Paper Co' }],
    ['the largest amount when nothing is labelled', 'Corner Shop\n2025-02-03\n3.50\n12.25\n4.00', { amount: 1225, billDate: '2025-02-03', number: null, dueDate: null }],
    ['a total that is really tax is passed over', 'Shop Ltd\nTotal tax 9.99\nTotal 50.00', { amount: 5000 }],
  ])('%s', (_, text, expected) => {
    expect(readBillText(text, PAYEES, 'My Company')).toMatchObject(expected);
  });

  test("never takes the company's own name for the vendor", () => {
    const read = readBillText('Bright Bakery\nInvoice: 4471\n(503) 555-0100\nQuick Prints\nTotal 10.00', [{ id: 9, name: 'Bright Bakery' }], 'Bright Bakery');
    expect(read).toMatchObject({ vendorId: null, vendorName: 'Quick Prints', number: '4471' });
  });
});

const BILLS_CSV = `Bill #,Vendor,Date,Due Date,Terms,Category,Description,Amount,Total
B-1,Acme Supply Co.,2025-03-01,,Net 30,Supplies,Paper,40.00,100.00
B-1,Acme Supply Co.,2025-03-01,,Net 30,Postage,Stamps,60.00,100.00
B-2,"Northwind Traders, Inc.",2025-03-02,2025-03-20,,Supplies,Toner,75.50,75.50
B-2,New Vendor,2025-03-02,,Due on receipt,Supplies,Cups,12.00,12.00
C-9,Acme Supply Co.,2025-03-04,,,Supplies,Returned paper,-20.00,-20.00
C-10,Acme Supply Co.,2025-03-04,,,Supplies,Returned ink,-1.00,-1.00
B-3,Acme Supply Co.,2024-12-30,,,Supplies,Old order,5.00,5.00
B-4,Acme Supply Co.,2025-03-05,,,Supplies,Big order,9.00,9.00
B-5,Acme Supply Co.,2025-03-05,,,Supplies,Short,5.00,9.00
`;

describe('parseDocumentRows', () => {
  const parsed = parseDocumentRows(readCsv(BILLS_CSV));

  test('groups bill rows by number and vendor, with terms giving due dates', () => {
    expect(parsed.side).toBe('bills');
    expect(parsed.documents.map((d) => [d.kind, d.number, d.name, d.date, d.dueDate, d.total, d.lines.length])).toEqual([
      ['bill', 'B-1', 'Acme Supply Co.', '2025-03-01', '2025-03-31', 10000, 2],
      ['bill', 'B-2', 'Northwind Traders, Inc.', '2025-03-02', '2025-03-20', 7550, 1],
      ['bill', 'B-2', 'New Vendor', '2025-03-02', '2025-03-02', 1200, 1],
      ['vendor_credit', 'C-9', 'Acme Supply Co.', '2025-03-04', null, 2000, 1],
      ['vendor_credit', 'C-10', 'Acme Supply Co.', '2025-03-04', null, 100, 1],
      ['bill', 'B-3', 'Acme Supply Co.', '2024-12-30', null, 500, 1],
      ['bill', 'B-4', 'Acme Supply Co.', '2025-03-05', null, 900, 1],
      ['bill', 'B-5', 'Acme Supply Co.', '2025-03-05', null, 900, 1],
    ]);
    // A credit's one-off line keeps the file's negative amount and reads as a positive price.
    expect(parsed.documents[3].lines[0]).toMatchObject({ amount: -2000, quantity: '1', rate: '20.00' });
    expect(parsed.documents.map((d) => d.problem)).toEqual([null, null, null, null, null, null, null, 'Its lines add up to 5.00, but its total is 9.00.']);
  });

  test.each([
    ['no header row', 'Date,Amount\n2025-01-01,5.00', { side: null, missingColumns: [] }],
    ['a bills file without categories', 'Bill,Vendor,Date,Amount,Total\n1,A,2025-01-01,5,5', { side: 'bills', missingColumns: ['account'] }],
  ])('%s', (_, text, expected) => {
    expect(parseDocumentRows(readCsv(text))).toMatchObject({ ...expected, documents: [] });
  });

  test('invoice lines whose quantity and rate disagree with the amount are named', () => {
    const csv = 'Invoice,Customer,Date,Item,Quantity,Rate,Amount,Taxable,Tax,Total\n7,Bo,2025-01-02,Cake,3,2.50,7.00,no,0,7.00\n7,Bo,2025-01-02,Pie,1,1.00,1.00,no,0,7.00';
    const [invoice] = parseDocumentRows(readCsv(csv)).documents;
    expect(invoice.problem).toBe('Cake: 3 × 2.50 is 7.50, but the file says 7.00.');
  });
});

describe('billsFromDocuments', () => {
  const accounts = [
    { id: 10, name: 'Supplies', type: 'expense', subtype: null, is_active: 1 },
    { id: 11, name: 'Postage', type: 'expense', subtype: null, is_active: 1 },
    { id: 12, name: 'Checking', type: 'asset', subtype: 'bank', is_active: 1 },
  ];
  const documents = parseDocumentRows(readCsv(BILLS_CSV)).documents;

  test('leaves out what is here, before the start and credits; keeps suspects with a warning', () => {
    const existing = [
      { kind: 'bill', payeeId: 3, reference: ' b-2 ', date: '2025-03-02', total: 7550 },
      { kind: 'bill', payeeId: 1, reference: 'OLD-1', date: '2025-01-01', total: 900 },
    ];
    const { bills, left } = billsFromDocuments(documents, { accounts, payees: PAYEES, existing, booksStart: '2025-01-01' });
    expect(left).toEqual(['1 already here', '1 before your start date', '2 vendor credits']);
    expect(bills.map((b) => [b.vendorId, b.vendorName, b.number, b.warning])).toEqual([
      [1, 'Acme Supply Co.', 'B-1', null],
      [null, 'New Vendor', 'B-2', null],
      [1, 'Acme Supply Co.', 'B-4', 'Same vendor and amount as bill OLD-1, which has a different number. It may be the same bill.'],
      [1, 'Acme Supply Co.', 'B-5', 'Its lines add up to 5.00, but its total is 9.00.'],
    ]);
    expect(bills[0].lines).toEqual([
      { accountId: 10, description: 'Paper', amount: '40.00', fileCategory: 'Supplies' },
      { accountId: 11, description: 'Stamps', amount: '60.00', fileCategory: 'Postage' },
    ]);
  });

  test('remembered categories survive only while their account can still take a bill line', () => {
    const remembered = readRememberedCategories(JSON.stringify({ supplies: 11, postage: 12, junk: 'x' }));
    expect(remembered).toEqual({ supplies: 11, postage: 12 });
    expect([readRememberedCategories('[1]'), readRememberedCategories('not json'), readRememberedCategories(null)]).toEqual([{}, {}, {}]);
    const lines = [
      { accountId: null, fileCategory: ' Supplies ' },
      { accountId: 10, fileCategory: 'Postage' },
    ];
    expect(applyRememberedCategories(lines, remembered, accounts)).toEqual([
      { accountId: 11, fileCategory: ' Supplies ' },
      { accountId: 10, fileCategory: 'Postage' },
    ]);
    expect(rememberCategories({}, [{ accountId: null, fileCategory: 'Fuel' }, { accountId: 3, fileCategory: '' }])).toEqual({});
    expect(rememberCategories(remembered, lines)).toEqual({ supplies: 11, postage: 10 });
  });
});
