import { describe, expect, it } from 'vitest';
import {
  automaticRateText,
  chooseTaxAddress,
  parseStateCodes,
  parseUsAddress,
  ratesByLine,
  singleRate,
  taxQuestion,
  type TaxQuestionInput,
} from './autoTax';
import { newInvoiceLine, newNoteLine, type FormLine } from './lines';

const RICHMOND = '123 Main St\nRichmond, VA 23220';
const AUSTIN = '500 Commerce St, Austin TX 78701';

describe('parseUsAddress', () => {
  it.each([
    ['123 Main St\nRichmond, VA 23220-1234', { line1: '123 Main St', city: 'Richmond', state: 'VA', zip: '23220' }],
    [
      'Acme Corp, 12 Oak Ave, Suite 5, Austin TX 78701, USA',
      { line1: '12 Oak Ave', line2: 'Suite 5', city: 'Austin', state: 'TX', zip: '78701' },
    ],
    ['P.O. Box 7\nNorfolk, va. 23510\nUnited States', { line1: 'P.O. Box 7', city: 'Norfolk', state: 'VA', zip: '23510' }],
    ['Warehouse B\nDock 4\nReno NV 89501', { line1: 'Warehouse B', line2: 'Dock 4', city: 'Reno', state: 'NV', zip: '89501' }],
  ])('reads %j', (text, address) => {
    expect(parseUsAddress(text)).toEqual(address);
  });

  it.each([
    'Richmond VA 23220', // one part
    '123 Main St\nRichmond, ZZ 23220', // no such state
    '123 Main St\nRichmond, VA 2322',
    '123 Main St\nVA 23220', // no city
    '',
  ])('does not read %j', (text) => {
    expect(parseUsAddress(text)).toBeNull();
  });
});

it('reads registered states from any typed list, known codes once each', () => {
  expect(parseStateCodes('va, tx; VA / zz ca')).toEqual(['VA', 'TX', 'CA']);
  expect(parseStateCodes('')).toEqual([]);
});

describe('chooseTaxAddress', () => {
  it.each([
    ['pickup', AUSTIN, null, { useCompany: true, assumedPickup: false }],
    ['carrier', AUSTIN, null, { useCompany: true, assumedPickup: false }],
    ['ship', '', AUSTIN, { useCompany: false, candidate: AUSTIN, assumedPickup: false }],
    ['deliver', '', null, { useCompany: false, candidate: '', assumedPickup: false }],
    [null, AUSTIN, null, { useCompany: true, candidate: AUSTIN, assumedPickup: true }], // crosses a state line
    [null, '', null, { useCompany: true, assumedPickup: false }],
    [null, '9 Elm St\nNorfolk, VA 23510', null, { useCompany: false, assumedPickup: false }],
    [null, 'somewhere unreadable', null, { useCompany: false, candidate: 'somewhere unreadable' }],
  ])('delivery %j to %j', (delivery, shipTo, customerAddress, expected) => {
    expect(chooseTaxAddress(delivery, shipTo, customerAddress, RICHMOND)).toMatchObject(expected);
  });
});

describe('taxQuestion', () => {
  const line = (rate: string, more: Partial<FormLine> = {}): FormLine => ({ ...newInvoiceLine(4000), rate, ...more });
  const input = (more: Partial<TaxQuestionInput> = {}): TaxQuestionInput => ({
    companyName: 'Acme',
    companyAddress: RICHMOND,
    companyRef: 'ref-1',
    registeredStates: ['VA', 'TX'],
    date: '2025-05-14',
    delivery: 'ship',
    shipTo: AUSTIN,
    customerChosen: true,
    customerAddress: null,
    lines: [line('19.99', { productId: 5 }), { ...newNoteLine(), description: 'gift wrapped' }, line('0'), line('10')],
    taxCodeOf: (id) => (id === 5 ? 20010 : null),
    ...more,
  });

  it('asks for the rate of each line worth something, at the chosen address', () => {
    const question = taxQuestion(input());
    expect(question.body).toEqual({
      company: { ref: 'ref-1', name: 'Acme' },
      date: '2025-05-14',
      origin: { line1: '123 Main St', city: 'Richmond', state: 'VA', zip: '23220' },
      destination: { line1: '500 Commerce St', city: 'Austin', state: 'TX', zip: '78701' },
      lines: [
        { index: 0, amount_cents: 1999, tic: 20010 },
        { index: 3, amount_cents: 1000, tic: 0 },
      ],
    });
    expect(question.key).toBe(JSON.stringify(question.body));
    // Nothing the question holds changed: the same key.
    expect(taxQuestion(input({ lines: input().lines.map((l) => ({ ...l })) })).key).toBe(question.key);
  });

  it('taxes an undecided delivery across a state line at the company, as a pickup', () => {
    const question = taxQuestion(input({ delivery: null }));
    expect(question.assumedPickup).toBe(true);
    expect(question.body?.destination.state).toBe('VA');
  });

  it.each([
    [{ companyAddress: 'somewhere' }, { problem: 'Needs your company address' }],
    [{ shipTo: 'not an address' }, { problem: 'Needs an address' }],
    [{ shipTo: '', customerChosen: false }, { problem: 'Choose a customer' }],
    [{ registeredStates: ['VA'] }, { notCollectedIn: 'TX' }],
    [{ lines: [line('0'), line('-5')] }, { problem: '' }],
  ])('answers %j without asking', (change, outcome) => {
    const question = taxQuestion(input(change));
    expect(question).toMatchObject(outcome);
    expect(question.body).toBeUndefined();
  });
});

describe('rates by line', () => {
  it('fills the answered indexes within the form only', () => {
    expect(ratesByLine(3, { state: 'TX', lines: [{ index: 0, rate_ppm: 82_500 }, { index: 2, rate_ppm: 0 }, { index: 9, rate_ppm: 1 }] })).toEqual([
      82_500,
      undefined,
      0,
    ]);
  });

  it('names one shared rate, or says the rates vary', () => {
    expect(singleRate([82_500, undefined, 0, 82_500])).toBe(82_500);
    expect(singleRate([60_000, 82_500])).toBeNull();
    expect(singleRate([0, undefined])).toBeNull();
    expect(automaticRateText([82_500, 82_500], 2999, 'TX')).toBe('8.25% of 29.99 · TX');
    expect(automaticRateText([60_000, 82_500], 2000, 'TX')).toBe('Rates vary · TX');
  });
});
