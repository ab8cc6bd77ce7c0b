import { describe, expect, test } from 'vitest';
import { payOnlineText, printedLines, printedTerms, printedTotals, salesTaxLabel } from './printedDocument';

describe('printed invoices', () => {
  const splits = [
    { accountId: 3, amount: 2144 },
    { accountId: 11, amount: -1999, memo: ' design work \nTwo rounds of changes', productId: 5, quantity: 1, unitPrice: 1999, taxable: true },
    { accountId: 11, amount: -0, memo: 'Free consult', quantity: null, unitPrice: null, taxable: false },
    { accountId: 7, amount: -145, memo: 'Sales tax', taxRateId: 2 },
  ];

  test("a memo's first line that repeats the product's name, in any case, is left out", () => {
    const lines = printedLines(splits, (id) => (id === 5 ? 'Design Work' : null));
    expect(lines.map((l) => [l.productName, l.description, l.quantity, l.rate, l.amount, l.taxable])).toEqual([
      ['Design Work', 'Two rounds of changes', 1, 1999, 1999, true],
      [null, 'Free consult', 1, 0, 0, false],
    ]);
  });

  test('totals: subtotal and tax only with a tax line; the balance after payments', () => {
    expect(printedTotals(splits, 1000)).toEqual({ subtotal: 1999, tax: 145, taxRateId: 2, total: 2144, payments: 1000, balance: 1144 });
    expect(printedTotals(splits.slice(0, 2), 0)).toMatchObject({ tax: null, taxRateId: null, subtotal: 2144 });
  });

  test('tax, terms and pay-online words', () => {
    expect(salesTaxLabel({ name: 'State', rate_ppm: 72500, is_auto: 0 }, null)).toBe('Sales tax (State, 7.25%)');
    expect(salesTaxLabel({ name: 'Automatic', rate_ppm: 0, is_auto: 1 }, 'TX')).toBe('Sales tax (TX)');
    expect([printedTerms('2025-05-14', '2025-06-13'), printedTerms('2025-05-14', '2025-05-14'), printedTerms('2025-05-14', '2025-05-01')]).toEqual([
      'Net 30',
      'Due on receipt',
      null,
    ]);
    expect(payOnlineText({ card: true, bank: true }, true, true)).toBe('By card or bank account, or scan the code');
    expect(payOnlineText({ card: true, bank: false }, false, true)).toBe('By card: scan the code');
    expect(payOnlineText({ card: false, bank: true }, true, false)).toBe('By bank account');
  });
});
