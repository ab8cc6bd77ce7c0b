import { describe, expect, it } from 'vitest';
import {
  documentStatus,
  invoiceLines,
  lineAmount,
  linesFromSplits,
  newInvoiceLine,
  newNoteLine,
  parseQuantity,
  salesTaxOn,
  summarizeDocumentLines,
  type FormLine,
  type TaxSpec,
} from './lines';
import { formatRatePpm, parseRatePercent } from './rates';

const AR = 1100;
const SALES = 4000;
const TAX_ACCOUNT = 2200;
const STATE_RATE: TaxSpec = { rateId: 7, ratePpm: 72_500, accountId: TAX_ACCOUNT };

const item = (rate: string, more: Partial<FormLine> = {}): FormLine => ({
  ...newInvoiceLine(SALES),
  description: 'Consulting',
  rate,
  ...more,
});
const note = (description: string): FormLine => ({ ...newNoteLine(), description });

describe('quantities and line amounts', () => {
  it.each([
    ['', 1],
    ['2', 2],
    ['1,000', 1000],
    [' 1.5 ', 1.5],
    ['.5', 0.5],
    ['-3', -3],
    ['2.', null],
    ['1.2.3', null],
    ['two', null],
    ['1e3', null],
  ])('quantity %j reads as %j', (text, expected) => {
    expect(parseQuantity(text)).toBe(expected);
  });

  it.each([
    ['', '10', 1000],
    ['1,000', '1.00', 100_000],
    ['1.5', '0.99', 149], // 148.5 rounds up
    ['-1.5', '0.99', -148], // halves go toward positive infinity
    ['1.005', '1.00', 101], // exact on the typed decimals
    ['3', '$1,250.00', 375_000],
    ['2', '12.50*2', 5000], // the rate may be a calculation
    ['2', '', null],
    ['2', 'abc', null],
    ['x', '10', null],
  ])('quantity %j at rate %j comes to %j cents', (quantity, rate, expected) => {
    expect(lineAmount({ quantity, rate })).toBe(expected);
  });

  it.each([
    [1999, 72_500, 145], // 144.9275
    [1000, 82_500, 83], // 82.5: halves up
    [1000, 60_000, 60],
    [0, 72_500, 0],
    [-1999, 72_500, 0],
  ])('tax on %i cents at %i ppm is %i', (amount, ppm, tax) => {
    expect(salesTaxOn(amount, ppm)).toBe(tax);
  });
});

describe('summarizeDocumentLines', () => {
  it('makes the receivable debit, the income credits and one tax credit that add up', () => {
    const summary = summarizeDocumentLines(AR, [item('19.99', { productId: 3, projectId: 9 })], STATE_RATE);
    expect(summary).toMatchObject({ subtotal: 1999, taxableAmount: 1999, tax: 145, total: 2144, canSave: true, errors: [] });
    expect(summary.splits).toEqual([
      { accountId: AR, amount: 2144 },
      { accountId: SALES, amount: -1999, memo: 'Consulting', quantity: 1, unitPrice: 1999, taxable: true, productId: 3, projectId: 9 },
      { accountId: TAX_ACCOUNT, amount: -145, memo: 'Sales tax', taxRateId: 7 },
    ]);
    expect(summary.splits.reduce((sum, split) => sum + split.amount, 0)).toBe(0);
  });

  it('taxes each line at its own automatic rate and treats unrated lines as untaxed', () => {
    const lines = [item('10'), note('second line'), item('10'), item('10', { taxable: true })];
    const summary = summarizeDocumentLines(AR, lines, { ...STATE_RATE, ratePpm: 0, lineRates: [60_000, undefined, 82_500] });
    expect(summary.tax).toBe(143);
    expect(summary.taxableAmount).toBe(2000);
    expect(summary.splits.slice(1, 4).map((split) => split.taxable)).toEqual([true, true, false]);
  });

  it('keeps a fixed tax as saved, and skips the tax line when it is zero', () => {
    expect(summarizeDocumentLines(AR, [item('19.99')], { ...STATE_RATE, fixedTax: 150 }).tax).toBe(150);
    const untaxed = summarizeDocumentLines(AR, [item('19.99', { taxable: false })], STATE_RATE);
    expect(untaxed.splits.map((split) => split.memo)).toEqual([undefined, 'Consulting']);
  });

  it('puts a note into the memo of the item above, and refuses a note with no item above', () => {
    const noted = summarizeDocumentLines(AR, [item('5', { description: '' }), note(' Blue '), note('Large')], null);
    expect(noted.splits[1].memo).toBe('\nBlue\nLarge');
    expect(noted.canSave).toBe(true);

    const first = summarizeDocumentLines(AR, [note('Orphan'), item('5')], null);
    expect(first.lineErrors).toEqual(['A note goes under an item; move an item above it.', null]);
    expect(first.errors).toEqual(['Fix the highlighted lines.']);
    // After a line that is already wrong, the note says nothing of its own.
    const afterError = summarizeDocumentLines(AR, [item('abc'), note('Orphan')], null);
    expect(afterError.lineErrors).toEqual(['Enter a valid rate.', null]);
  });

  it.each([
    [item('10', { quantity: 'x' }), 'Enter a valid quantity.'],
    [item('ten'), 'Enter a valid rate.'],
    [item(''), "Enter a rate, or 0 if it's free."],
    [item('0'), null], // free: a description and rate 0
    [item('0', { description: '', productId: 4 }), null], // free: a product and rate 0
    [item('0', { description: '' }), 'This line comes to zero.'],
    [item('0', { quantity: '0' }), 'This line comes to zero.'],
    [item('10', { accountId: null }), 'Choose an income category.'],
  ])('a line %# has the error %j', (line, error) => {
    const summary = summarizeDocumentLines(AR, [line, item('1')], null);
    expect(summary.lineErrors[0]).toBe(error);
  });

  it('ignores blank lines and names each document-level problem in order', () => {
    const blank = { ...newInvoiceLine(SALES) };
    expect(summarizeDocumentLines(AR, [blank, note('  ')], null).errors).toEqual(['Add at least one line.']);
    expect(summarizeDocumentLines(null, [item('5')], null).errors).toEqual([
      'Add an Accounts Receivable account to the Chart of Accounts first.',
    ]);
    expect(summarizeDocumentLines(AR, [item('-5')], null).errors).toEqual(["The invoice total can't be below zero."]);
    expect(summarizeDocumentLines(AR, [item('0')], null, true).errors).toEqual([
      'The invoice total must be greater than zero.',
    ]);
    const broken = summarizeDocumentLines(AR, [item('5'), item('x')], null);
    expect(broken.splits).toEqual([]);
    expect(broken.preview).toHaveLength(2);
  });

  it('marks a zero total on the receivable line with a unit price of 0', () => {
    expect(summarizeDocumentLines(AR, [item('0')], null).splits[0]).toEqual({ accountId: AR, amount: 0, unitPrice: 0 });
  });
});

describe('linesFromSplits', () => {
  it('gives back the lines, notes and rate of a saved document', () => {
    const saved = summarizeDocumentLines(
      AR,
      [item('45', { quantity: '2', billedTime: 11 }), note('Tuesday'), item('', { description: 'Fee', quantity: '', rate: '1,250.50' })],
      STATE_RATE,
    );
    const { lines, taxRateId } = linesFromSplits(saved.splits);
    expect(taxRateId).toBe(7);
    expect(lines.map(({ description, quantity, rate, note: isNote, billedTime }) => ({ description, quantity, rate, isNote, billedTime }))).toEqual([
      { description: 'Consulting', quantity: '2', rate: '45.00', isNote: false, billedTime: 11 },
      { description: 'Tuesday', quantity: '', rate: '', isNote: true, billedTime: undefined },
      { description: 'Fee', quantity: '1', rate: '1,250.50', isNote: false, billedTime: null },
    ]);
    // Read back, they make the same splits.
    expect(summarizeDocumentLines(AR, lines, STATE_RATE).splits).toEqual(saved.splits);
  });

  it('takes the amount when a split has no unit price', () => {
    const { lines } = linesFromSplits([
      { accountId: AR, amount: 500 },
      { accountId: SALES, amount: -500, memo: null, quantity: null, unitPrice: null, taxable: null },
    ]);
    expect(lines[0]).toMatchObject({ rate: '5.00', quantity: '1', taxable: true, description: '' });
  });
});

describe('documentStatus', () => {
  it.each([
    [500, 500, '2025-01-01', 'paid'], // paid even when the due date has passed
    [0, 0, null, 'paid'],
    [500, 100, '2025-01-01', 'overdue'],
    [500, 100, '2025-03-01', 'partial'],
    [500, 0, '2025-02-10', 'open'], // due today is not overdue yet
    [500, 0, null, 'open'],
  ])('total %i, paid %i, due %j is %s', (total, paid, due, status) => {
    expect(documentStatus(total, paid, due, '2025-02-10')).toBe(status);
  });
});

describe('invoiceLines', () => {
  const accounts = [
    { id: 1099, subtype: 'receivable', is_active: 0 },
    { id: AR, subtype: 'receivable', is_active: 1 },
  ];

  it('builds on the first active receivable account with the rate given', () => {
    const built = invoiceLines(accounts, [item('19.99')], { id: 7, rate_ppm: 72_500, account_id: TAX_ACCOUNT });
    expect(built).toMatchObject({ canSave: true, total: 2144, tax: 145 });
    expect(built.splits[0]).toEqual({ accountId: AR, amount: 2144 });
  });

  it('words a credit memo as a credit and wants it above zero', () => {
    expect(invoiceLines(accounts, [item('0')], null, true).errors).toEqual(['The credit total must be greater than zero.']);
    expect(invoiceLines([], [item('5')], null).errors).toEqual([
      'Add an Accounts Receivable account to the Chart of Accounts first.',
    ]);
  });
});

describe('rates as percentages', () => {
  it.each([
    [72_500, '7.25%'],
    [1_000_000, '100%'],
    [0, '0%'],
    [62_500, '6.25%'],
    [1, '0.0001%'],
    [100_000, '10%'],
  ])('%i ppm shows as %s', (ppm, text) => {
    expect(formatRatePpm(ppm)).toBe(text);
  });

  it.each([
    ['7.25', 72_500],
    ['7.25%', 72_500],
    [' 8.875 % ', 88_750],
    ['.5', 5000],
    ['100', 1_000_000],
    ['100.0001', null],
    ['7.12345', null],
    ['-1', null],
    ['', null],
    ['%', null],
    ['seven', null],
  ])('%j reads as %j ppm', (text, ppm) => {
    expect(parseRatePercent(text)).toBe(ppm);
  });
});
