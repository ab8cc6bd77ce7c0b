import { describe, expect, test } from 'vitest';
import { newInvoiceLine, summarizeDocumentLines } from './lines';
import { documentRecord, dueDateAfter, overpaidNote, saveProblems, startingRateId, termsUntil, type RateLike } from './invoiceForm';
import type { AutomaticTax } from './useAutomaticTax';

const manual: AutomaticTax = {
  isAuto: false,
  question: { assumedPickup: false },
  lookup: { status: 'idle' },
  rates: null,
  keepSaved: false,
  problem: null,
  estimateSavesUntaxed: false,
};
const line = (rate: string) => ({ ...newInvoiceLine(11), description: 'Widget', rate });
const rates: RateLike[] = [
  { id: 1, name: 'State', rate_ppm: 72500, account_id: 7, is_active: 1, is_auto: 0 },
  { id: 2, name: 'Old', rate_ppm: 50000, account_id: 7, is_active: 0, is_auto: 0 },
];
const customer = { id: 5, name: 'Acme', terms_days: 30, tax_exempt: 0, tax_rate_id: null, default_account_id: null, ship_address: null };

describe('the invoice form rules', () => {
  test('dates: terms 30 from 2025-01-31 is due 2025-03-02; a due date before the invoice leaves no terms', () => {
    expect(dueDateAfter('2025-01-31', 30)).toBe('2025-03-02');
    expect(termsUntil('2025-01-31', '2025-01-30')).toBeNull();
    expect(termsUntil('2025-01-31', '2025-02-15')).toBe(15);
  });

  test.each([
    ['a tax-exempt customer gets no rate', { ...customer, tax_exempt: 1, tax_rate_id: 1 }, 1, null],
    ["the customer's active rate", { ...customer, tax_rate_id: 1 }, null, 1],
    ["an inactive customer rate falls back to the default", { ...customer, tax_rate_id: 2 }, 1, 1],
    ['an inactive default gives none', customer, 2, null],
  ])('starting rate: %s', (_, who, defaultId, expected) => {
    expect(startingRateId(who, rates, defaultId)).toBe(expected);
  });

  test('problems come in order: customer, number, lines, delivery', () => {
    const summary = summarizeDocumentLines(3, [{ ...newInvoiceLine(11), description: 'x' }], null);
    const problems = saveProblems({ mode: 'invoice', estimateName: 'Quote', customerId: null, number: ' ', summary, creditProblem: null, shipTo: '1 Main St', delivery: '', tax: manual });
    expect(problems).toEqual([
      'Choose a customer.',
      'Enter an invoice number.',
      'Add at least one line.',
      'Fix the highlighted lines.',
      "Choose how the goods get there (Delivery), since there's a ship-to address.",
    ]);
  });

  test('a credit memo needs no number, and its total must be above zero in its own words', () => {
    const summary = summarizeDocumentLines(3, [line('0')], null, true);
    expect(saveProblems({ mode: 'credit_memo', estimateName: '', customerId: 5, number: '', summary, creditProblem: null, shipTo: '', delivery: '', tax: manual })).toEqual([
      'The credit total must be greater than zero.',
    ]);
  });

  test('a credit memo saves negated splits with its applications and no ship-to', () => {
    const summary = summarizeDocumentLines(3, [line('100')], null, true);
    const record = documentRecord({
      mode: 'credit_memo', date: '2025-05-01', dueDate: '', number: '', memo: ' ', customerId: 5, shipTo: 'x', delivery: 'ship', reason: '',
      summary, tax: manual, savedTaxState: null, applications: [{ invoiceId: 9, amount: 4000 }],
    });
    expect(record).toMatchObject({ kind: 'credit_memo', reference: null, memo: null, shipTo: null, delivery: null, applications: [{ invoiceId: 9, amount: 4000 }] });
    expect(record.splits.map((s) => s.amount)).toEqual([-10000, 10000]);
  });

  test('a destination where tax is not collected saves the reason not_collected', () => {
    const tax: AutomaticTax = { ...manual, isAuto: true, question: { assumedPickup: false, notCollectedIn: 'TX' }, rates: [0] };
    const summary = summarizeDocumentLines(3, [line('100')], { rateId: 4, ratePpm: 0, accountId: 7, lineRates: [0] });
    const record = documentRecord({
      mode: 'invoice', date: '2025-05-01', dueDate: '2025-05-31', number: '1045', memo: '', customerId: 5, shipTo: '', delivery: '', reason: '',
      summary, tax, savedTaxState: null, applications: [],
    });
    expect(record).toMatchObject({ noTaxReason: 'not_collected', taxState: null, dueDate: '2025-05-31' });
  });

  test('the note on moved payments', () => {
    expect(overpaidNote('Acme', { moved: 10000, kept: 5000, targetNumber: '1002' })).toBe(' 100.00 of what was paid moved to invoice 1002; 50.00 kept as Acme\'s credit.');
    expect(overpaidNote('Acme', { moved: 10000, kept: 0, targetNumber: '1002' })).toBe(' 100.00 of what was paid moved to invoice 1002.');
    expect(overpaidNote('Acme', { moved: 0, kept: 15000, targetNumber: null })).toBe(" 150.00 of what was paid is kept as Acme's credit.");
  });
});
