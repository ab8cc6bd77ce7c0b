import { describe, expect, test } from 'vitest';
import { readCsv } from '../banking';
import { planDocuments, type ExistingDocument, type PlanContext } from './documentPlan';
import { parseDocumentsFile } from './documentRows';
import { AdditionsList, prepareRun, rateName, type DocumentsContext, type RunChoices } from './documentsRun';
import { documentTransaction } from './documentTransaction';

const INVOICE_HEADER = 'Invoice #,Customer,Date,Due Date,Terms,Item,Description,Quantity,Rate,Amount,Taxable,Tax Rate,Tax,Total';
const invoicesFile = (...rows: string[]) => readCsv([INVOICE_HEADER, ...rows].join('\n'));
const problemOf = (...rows: string[]) => parseDocumentsFile(invoicesFile(...rows)).documents[0].problem;

describe('parseDocumentsFile: invoices and credit memos', () => {
  test('rows with one number are one invoice; terms give the due date', () => {
    const { side, documents } = parseDocumentsFile(
      invoicesFile(
        '1001,Bright Bakery,2025-03-01,,Net 30,Cake,Layer cake,2,40.00,80.00,yes,7.25%,5.80,85.80',
        '1001,Bright Bakery,2025-03-01,,Net 30,Delivery,,1,0.00,0.00,no,7.25%,5.80,85.80',
        '1002,Corner Cafe,2025-03-02,,Due on receipt,Pie,,1,12.00,12.00,no,,0,12.00',
      ),
    );
    expect(side).toBe('invoices');
    expect(documents.map((d) => [d.kind, d.number, d.dueDate, d.total, d.tax, d.ratePpm, d.lines.length, d.problem])).toEqual([
      ['invoice', '1001', '2025-03-31', 8580, 580, 72500, 2, null],
      ['invoice', '1002', '2025-03-02', 1200, 0, null, 1, null],
    ]);
  });

  test('a credit memo row of quantity -2 at 10.00 reads as 2 at 10.00 of a credit of 20.00', () => {
    const [credit] = parseDocumentsFile(invoicesFile('CM-1,Bright Bakery,2025-03-04,,,Cake,Returned,-2,10.00,-20.00,no,,0,-20.00')).documents;
    expect(credit).toMatchObject({ kind: 'credit_memo', total: 2000, dueDate: null, problem: null });
    expect(credit.lines[0]).toMatchObject({ quantity: '2', rate: '10.00', amount: -2000 });
  });

  test.each<[string, string[], string | null]>([
    ['taxable lines of 200.00 at 7.25% with 14.50 of tax pass', ['1,A,2025-01-02,,,Kit,,1,200.00,200.00,yes,7.25%,14.50,214.50'], null],
    [
      'a cent less of tax fails with the rate shown',
      ['1,A,2025-01-02,,,Kit,,1,200.00,200.00,yes,7.25%,14.49,214.49'],
      'Its taxable lines at 7.25% come to 14.50 of tax, but the file says 14.49.',
    ],
    ['only taxable lines are taxed', ['1,A,2025-01-02,,,Kit,,1,100.00,100.00,yes,10,10.00,160.00', '1,A,2025-01-02,,,Labor,,1,50.00,50.00,no,10,10.00,160.00'], null],
    ['tax without a readable rate', ['1,A,2025-01-02,,,Kit,,1,200.00,200.00,yes,,14.50,214.50'], 'It has 14.50 of tax but no tax rate that can be read.'],
    ['a rate over 100 % is unreadable', ['1,A,2025-01-02,,,Kit,,1,200.00,200.00,yes,150%,14.50,214.50'], 'It has 14.50 of tax but no tax rate that can be read.'],
    ['a credit memo with tax checks its tax too', ['C1,A,2025-01-02,,,Kit,,-1,200.00,-200.00,yes,7.25%,-14.50,-214.50'], null],
    [
      'lines and tax that miss the total',
      ['1,A,2025-01-02,,,Kit,,1,200.00,200.00,yes,7.25%,14.50,215.00'],
      'Its lines and tax add up to 214.50, but its total is 215.00.',
    ],
    [
      'a first line without an amount leaves its words no item',
      ['1,A,2025-01-02,,,,Thanks for your order,,,0,no,,0,5.00', '1,A,2025-01-02,,,Pin,,1,5.00,5.00,no,,0,5.00'],
      "Its first line has no amount, so there's no item for its words to go under.",
    ],
    ['no number', [',A,2025-01-02,,,Kit,,1,5.00,5.00,no,,0,5.00'], 'It has no number.'],
    ['no customer', ['1,,2025-01-02,,,Kit,,1,5.00,5.00,no,,0,5.00'], 'It has no customer.'],
    ['an unreadable date', ['1,A,someday,,,Kit,,1,5.00,5.00,no,,0,5.00'], "Its date can't be read."],
    ['an unreadable total', ['1,A,2025-01-02,,,Kit,,1,5.00,5.00,no,,0,lots'], "Its total or tax can't be read."],
    ['a zero total', ['1,A,2025-01-02,,,Kit,,1,0.00,0.00,no,,0,0'], 'Its total is zero.'],
    [
      'rows that disagree',
      ['1,A,2025-01-02,,,Kit,,1,5.00,5.00,no,,0,10.00', '1,B,2025-01-02,,,Kit,,1,5.00,5.00,no,,0,10.00'],
      'Its rows disagree about its customer or vendor, date, tax, or total.',
    ],
    ['an amount that is not money', ['1,A,2025-01-02,,,Kit,,1,5.00,five,no,,0,5.00'], "Kit: its amount can't be read."],
    ...['1.005', 'abc'].map((rate): [string, string[], string] => [
      `a rate of ${rate}`,
      [`1,A,2025-01-02,,,Kit,,1,${rate},5.00,no,,0,5.00`],
      "Kit: its quantity or rate can't be read (rates need to be in whole cents).",
    ]),
    ['a second line that disagrees with itself', ['1,A,2025-01-02,,,Kit,,1,5.00,5.00,no,,0,12.00', '1,A,2025-01-02,,,,Bolts,3,2.50,7.00,no,,0,12.00'], 'Bolts: 3 × 2.50 is 7.50, but the file says 7.00.'],
  ])('%s', (_, rows, problem) => {
    expect(problemOf(...rows)).toBe(problem);
  });

  test('the header is looked for in the first 15 rows only', () => {
    const titled = (n: number) => [...Array.from({ length: n }, (_, i) => [`Title ${i}`]), ...invoicesFile('1,A,2025-01-02,,,Kit,,1,5.00,5.00,no,,0,5.00')];
    expect(parseDocumentsFile(titled(14)).documents).toHaveLength(1);
    expect(parseDocumentsFile(titled(15)).side).toBeNull();
  });

  test('an invoices file without its tax columns names what is missing', () => {
    expect(parseDocumentsFile(readCsv('Invoice,Customer,Date,Amount,Total\n1,A,2025-01-01,5,5')).missingColumns).toEqual(['quantity', 'rate', 'taxable', 'tax']);
  });
});

const ACCOUNTS = [
  { id: 1, name: 'Accounts Receivable', type: 'asset', subtype: 'receivable', is_active: 1 },
  { id: 2, name: 'Accounts Payable', type: 'liability', subtype: 'payable', is_active: 1 },
  { id: 3, name: 'Sales', type: 'income', subtype: null, is_active: 1 },
  { id: 4, name: 'Baking Supplies', type: 'expense', subtype: null, is_active: 1 },
  { id: 5, name: 'Catering', type: 'income', subtype: null, is_active: 1 },
  { id: 6, name: 'Old Income', type: 'income', subtype: null, is_active: 0 },
];
const PAYEES = [
  { id: 20, name: 'Bright Bakery, Inc.' },
  { id: 21, name: 'Corner Cafe' },
];

const context = (existing: ExistingDocument[] = [], booksStart: string | null = null): PlanContext => ({
  accounts: ACCOUNTS,
  payees: PAYEES,
  products: [
    { id: 50, name: 'Cake', income_account_id: 5 },
    { id: 51, name: 'Retired', income_account_id: 6 },
  ],
  existing,
  booksStart,
});

describe('planDocuments', () => {
  const file = invoicesFile(
    '1001,BRIGHT BAKERY INC,2025-03-01,,,Cake,Layer cake,2,40.00,80.00,yes,7.25%,5.80,85.80',
    '1001,BRIGHT BAKERY INC,2025-03-01,,,,Candles,,,0,no,7.25%,5.80,85.80',
    '1002,New Diner,2025-03-02,,,Catering,,1,100.00,100.00,no,,0,100.00',
    '1003,New Diner,2025-03-03,,,Retired,,1,30.00,30.00,no,,0,30.00',
    '1004,Corner Cafe,2024-12-30,,,Pie,,1,12.00,12.00,no,,0,12.00',
    '1005,Corner Cafe,2025-03-05,,,,,1,9.00,9.00,no,,0,9.00',
    '1006,Corner Cafe,2025-03-06,,,Kit,,1,5.00,5.00,no,,0,6.00',
  );
  const documents = parseDocumentsFile(file).documents;

  test('sorts a file into ready, before the start and does not add up; lines go to products or categories', () => {
    const plan = planDocuments(documents, context([], '2025-01-01'));
    expect(plan.ready.map((d) => [d.number, d.contact, d.payeeId])).toEqual([
      ['1001', 'Bright Bakery, Inc.', 20],
      ['1002', 'New Diner', null],
      ['1003', 'New Diner', null],
      ['1005', 'Corner Cafe', 21],
    ]);
    expect(plan.beforeStart).toBe(1);
    expect(plan.problems).toEqual([{ kind: 'invoice', number: '1006', name: 'Corner Cafe', total: 600, reason: 'Its lines add up to 5.00, but its total is 6.00.' }]);
    expect(plan.ready[0].lines.map((l) => [l.note, l.productId, l.accountId, l.category])).toEqual([
      [false, 50, 5, null],
      [true, null, null, null],
    ]);
    // A product whose income account is inactive gives no account: its item is the category.
    expect(plan.ready.slice(1).map((d) => d.lines[0].category)).toEqual(['Catering', 'Retired', 'No item named']);
    expect(plan.categories).toEqual([
      { name: 'Catering', total: 10000, accountId: 5 },
      { name: 'No item named', total: 900, accountId: null },
      { name: 'Retired', total: 3000, accountId: null },
    ]);
    expect(plan.ratesUsed).toEqual([72500]);
  });

  test('the same file a second time brings in nothing', () => {
    const first = planDocuments(documents, context());
    const saved: ExistingDocument[] = first.ready.map((d) => ({ kind: d.kind, payeeId: d.payeeId ?? 99, payeeName: d.contact, reference: d.number, date: d.date as string, total: d.total }));
    // The new contact was saved as a payee by the first run.
    const again = planDocuments(documents, { ...context(saved), payees: [...PAYEES, { id: 99, name: 'New Diner' }] });
    expect([again.ready.length, again.alreadyHere, again.review]).toEqual([0, 5, []]);
  });

  const billsFile = (...rows: string[]) => parseDocumentsFile(readCsv(['Bill #,Vendor,Date,Category,Amount,Total', ...rows].join('\n'))).documents;

  test.each([
    [
      'a bill of a known number and vendor with another total',
      { kind: 'bill', payeeId: 21, reference: ' b-7 ', date: '2025-01-01', total: 5000 },
      'This bill number is already here for 50.00, not 40.00.',
    ],
    [
      'the same vendor and amount under another number',
      { kind: 'bill', payeeId: 21, reference: 'X-1', date: '2025-01-01', total: 4000 },
      'Same vendor and amount as bill X-1, which has a different number. It may be the same bill.',
    ],
    [
      'the same vendor and amount with no number',
      { kind: 'bill', payeeId: 21, reference: null, date: '2025-01-01', total: 4000 },
      'Same vendor and amount as bill with no number, which has a different number. It may be the same bill.',
    ],
    ['the same number from another vendor is another bill', { kind: 'bill', payeeId: 20, reference: 'B-7', date: '2025-01-01', total: 4000 }, null],
    ['a vendor credit is not a bill', { kind: 'vendor_credit', payeeId: 21, reference: 'B-7', date: '2025-01-01', total: 4000 }, null],
  ])('%s', (_, existing, reason) => {
    const plan = planDocuments(billsFile('B-7,Corner Cafe,2025-02-01,Flour,40.00,40.00'), context([existing]));
    expect(plan.review.map((r) => r.reason)).toEqual(reason ? [reason] : []);
    expect(plan.ready).toHaveLength(reason ? 0 : 1);
  });

  test('an invoice number already used for someone else is held back', () => {
    const plan = planDocuments(parseDocumentsFile(invoicesFile('1001,Corner Cafe,2025-03-01,,,Pie,,1,12.00,12.00,no,,0,12.00')).documents, context([{ kind: 'invoice', payeeId: 20, payeeName: 'Bright Bakery, Inc.', reference: '1001', date: '2025-01-01', total: 100 }]));
    expect(plan.review).toEqual([{ kind: 'invoice', number: '1001', name: 'Corner Cafe', total: 1200, reason: 'Invoice number 1001 is already used for Bright Bakery, Inc..' }]);
  });

  test('a bill repeated in the file is caught against the first; bills of one number from two vendors are two', () => {
    const plan = planDocuments(
      billsFile('B-1,Corner Cafe,2025-02-01,Flour,40.00,40.00', 'B-1,New Mill,2025-02-01,Flour,40.00,40.00', 'B-2,Corner Cafe,2025-02-03,Flour,40.00,40.00'),
      context(),
    );
    expect(plan.ready.map((d) => [d.number, d.contact])).toEqual([
      ['B-1', 'Corner Cafe'],
      ['B-1', 'New Mill'],
    ]);
    expect(plan.review.map((r) => r.number)).toEqual(['B-2']);
    // Bills map their categories among expense and asset accounts.
    expect(plan.categories).toEqual([{ name: 'Flour', total: 8000, accountId: null }]);
  });

  test('20,000 rows against 20,000 documents in the books plan in one pass', () => {
    // Each of 500 vendors has 40 bills of different amounts.
    const amount = (i: number) => `${Math.floor(i / 500) + 10}.00`;
    const rows = Array.from({ length: 20_000 }, (_, i) => `B-${i},Vendor ${i % 500},2025-02-01,Baking Supplies,${amount(i)},${amount(i)}`);
    const existing = Array.from({ length: 20_000 }, (_, i) => ({ kind: 'bill', payeeId: null, reference: `OLD-${i}`, date: '2024-01-01', total: 1 }));
    const plan = planDocuments(billsFile(...rows), context([...existing, { kind: 'bill', payeeId: null, reference: 'B-7', date: '2024-01-01', total: 1700 }]));
    // B-7 (Vendor 7, 10.00) shares only its number with the books' B-7 of 17.00 for nobody.
    expect([plan.ready.length, plan.review.length, plan.alreadyHere, plan.categories]).toEqual([20_000, 0, 0, [{ name: 'Baking Supplies', total: expect.any(Number), accountId: 4 }]]);
  });
});

describe('documentTransaction', () => {
  const ready = (rows: string[], header = INVOICE_HEADER) => planDocuments(parseDocumentsFile(readCsv([header, ...rows].join('\n'))).documents, context()).ready;
  const categories = new Map<string, number | null>([['catering', 5], ['flour', 4]]);
  const rate = { id: 70, rate_ppm: 72500, account_id: 9 };

  test('an invoice with tax: receivable, the lines with their notes, and the tax on its rate', () => {
    const [invoice] = ready([
      '1001,Corner Cafe,2025-03-01,2025-03-31,,Cake,Layer cake,2,40.00,80.00,yes,7.25%,5.80,85.80',
      '1001,Corner Cafe,2025-03-01,2025-03-31,,,Candles,,,0,no,7.25%,5.80,85.80',
    ]);
    expect(documentTransaction(invoice, 1, categories, rate, () => ({ track1Id: 3 }))).toEqual({
      kind: 'invoice',
      date: '2025-03-01',
      dueDate: '2025-03-31',
      reference: '1001',
      memo: null,
      shipTo: null,
      payeeId: 21,
      splits: [
        { accountId: 1, amount: 8580 },
        { accountId: 5, amount: -8000, memo: 'Layer cake\nCandles', quantity: 2, unitPrice: 4000, taxable: true, productId: 50, track1Id: 3 },
        { accountId: 9, amount: -580, memo: 'Sales tax', taxRateId: 70 },
      ],
    });
  });

  test('a credit memo is an invoice turned around', () => {
    const [credit] = ready(['CM-1,Corner Cafe,2025-03-04,,,Catering,,-2,10.00,-20.00,no,,0,-20.00']);
    expect(documentTransaction(credit, 1, categories, null, () => ({})).splits).toEqual([
      { accountId: 1, amount: -2000 },
      { accountId: 5, amount: 2000, memo: 'Catering', quantity: 2, unitPrice: 1000, taxable: false },
    ]);
  });

  const BILLS = 'Bill #,Vendor,Date,Category,Description,Amount,Total';

  test.each([
    ['a bill', 'B-1,Corner Cafe,2025-02-01,Flour,Rye,40.00,40.00', [{ accountId: 2, amount: -4000 }, { accountId: 4, amount: 4000, memo: 'Rye' }]],
    ['a vendor credit', 'C-1,Corner Cafe,2025-02-01,Flour,Rye back,-40.00,-40.00', [{ accountId: 2, amount: 4000 }, { accountId: 4, amount: -4000, memo: 'Rye back' }]],
  ])('%s against Accounts Payable', (_, row, splits) => {
    const [document] = ready([row], BILLS);
    expect(documentTransaction(document, 2, categories, null, () => ({})).splits).toEqual(splits);
  });

  test.each([
    ['a category without an account', 'B-9,Corner Cafe,2025-02-01,Fuel,Gas,40.00,40.00', 2, 'B-9: Choose a category.'],
    ['no payable account', 'B-9,Corner Cafe,2025-02-01,Flour,Rye,40.00,40.00', null, 'B-9: Add an Accounts Payable account to the Chart of Accounts first.'],
  ])('%s fails with the number and why', (_, row, control, message) => {
    const [document] = ready([row], BILLS);
    expect(() => documentTransaction(document, control, categories, null, () => ({}))).toThrow(message);
  });

  test('an invoice whose rate gives other tax than the file says is refused', () => {
    const [invoice] = ready(['1,Corner Cafe,2025-03-01,,,Catering,,1,200.00,200.00,yes,7.25%,14.50,214.50']);
    expect(() => documentTransaction(invoice, 1, categories, { ...rate, rate_ppm: 80000 }, () => ({}))).toThrow('1: the total came out different.');
  });
});

describe('prepareRun', () => {
  const base: DocumentsContext = {
    accounts: ACCOUNTS,
    payees: [
      { id: 20, name: 'Bright Bakery, Inc.', is_customer: 1, is_vendor: 0 },
      { id: 21, name: 'Corner Cafe', is_customer: 0, is_vendor: 1 },
    ],
    products: [],
    existing: [],
    booksStart: null,
    taxRates: [
      { id: 70, name: 'Sales tax 8%', rate_ppm: 50000, account_id: 9, is_active: 1, is_auto: 0 },
      { id: 71, name: 'County', rate_ppm: 72500, account_id: 9, is_active: 1, is_auto: 1 },
    ],
    tracking: { categories: [{ id: 30, position: 1, name: 'Department' }], options: [{ id: 31, category_id: 30, name: 'Retail' }], projects: [] },
  };
  const choices: RunChoices = { side: 'invoices', controlId: 1, categories: new Map([['catering', 5]]), taxAccountId: 9, trackNames: { track1: null, track2: 'Region' } };
  const header = `${INVOICE_HEADER},Class,Location,Project`;
  const rows = [
    '1,Corner Cafe,2025-03-01,,,Catering,,1,200.00,200.00,yes,7.25%,14.50,214.50,RETAIL,North,Corner Cafe:Spring Party',
    '2,New Diner,2025-03-02,,,Catering,,1,100.00,100.00,yes,8,8.00,108.00,Wholesale,,Opening',
  ];
  const ready = () => planDocuments(parseDocumentsFile(readCsv([header, ...rows].join('\n'))).documents, context()).ready;

  test('plans every record the documents need, with the writes that take them back newest first', async () => {
    let next = 100;
    const additions = new AdditionsList();
    const run = await prepareRun(ready(), base, choices, additions, async () => next++);
    expect(additions.writes.map((w) => [w.sql.split(' (')[0].split(' WHERE')[0], w.params])).toEqual([
      ['UPDATE payees SET is_customer = 1', [21]],
      ['INSERT INTO payees', [100, 'New Diner']],
      ['INSERT INTO tax_rates', [101, 'Sales tax 7.25%', 72500, 9]],
      ['INSERT INTO tax_rates', [102, 'Sales tax 8% (imported)', 80000, 9]],
      ['INSERT INTO tracking_options', [103, 30, 'Wholesale']],
      ['INSERT INTO tracking_categories', [104, 2, 'Region']],
      ['INSERT INTO tracking_options', [105, 104, 'North']],
      ['INSERT INTO projects', [106, 21, 'Spring Party']],
      ['INSERT INTO projects', [107, 100, 'Opening']],
    ]);
    expect(additions.undoWrites().map((w) => [w.sql, w.params])).toEqual([
      ['DELETE FROM projects WHERE id = $1', [107]],
      ['DELETE FROM projects WHERE id = $1', [106]],
      ['DELETE FROM tracking_options WHERE id = $1', [105]],
      ['DELETE FROM tracking_categories WHERE id = $1', [104]],
      ['DELETE FROM tracking_options WHERE id = $1', [103]],
      ['DELETE FROM tax_rates WHERE id = $1', [102]],
      ['DELETE FROM tax_rates WHERE id = $1', [101]],
      ['DELETE FROM payees WHERE id = $1', [100]],
      ['UPDATE payees SET is_customer = 0 WHERE id = $1', [21]],
    ]);
    const [first, second] = ready();
    expect([run.payeeOf(first), run.payeeOf(second)]).toEqual([21, 100]);
    expect([run.rateOf(first)?.id, run.rateOf(second)?.id]).toEqual([101, 102]);
    expect(run.tagsOf(first.lines[0], first)).toEqual({ track1Id: 31, track2Id: 105, projectId: 106 });
    expect(run.tagsOf(second.lines[0], second)).toEqual({ track1Id: 103, projectId: 107 });
  });

  test('one new contact written two ways in the file is one payee', async () => {
    const twice = planDocuments(
      parseDocumentsFile(invoicesFile('1,New Diner,2025-03-01,,,Catering,,1,5.00,5.00,no,,0,5.00', '2,NEW  DINER!,2025-03-02,,,Catering,,1,6.00,6.00,no,,0,6.00')).documents,
      context(),
    ).ready;
    const additions = new AdditionsList();
    const run = await prepareRun(twice, base, choices, additions, async () => 100);
    expect(additions.writes.map((w) => w.params)).toEqual([[100, 'New Diner']]);
    expect(twice.map(run.payeeOf)).toEqual([100, 100]);
  });

  test('a rate already here is used, and nothing is written for what exists', async () => {
    const plain = planDocuments(parseDocumentsFile(invoicesFile('1,Bright Bakery Inc,2025-03-01,,,Catering,,1,100.00,100.00,yes,5%,5.00,105.00')).documents, context()).ready;
    const additions = new AdditionsList();
    const run = await prepareRun(plain, base, choices, additions, async () => {
      throw new Error('no id needed');
    });
    expect([additions.writes, additions.undoWrites(), run.rateOf(plain[0])?.id]).toEqual([[], [], 70]);
  });

  test.each([
    [72500, 'Sales tax 7.25%'],
    [80000, 'Sales tax 8%'],
    [123450, 'Sales tax 12.345%'],
  ])('rate name of %i ppm', (ppm, name) => {
    expect(rateName(ppm)).toBe(name);
  });
});
