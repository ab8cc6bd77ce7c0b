import { describe, expect, it } from 'vitest';
import {
  estimateCount,
  estimateFigures,
  estimateNaming,
  estimateShownStatus,
  estimateTimeline,
  nextEstimateNumber,
  openQuotes,
  openQuotesText,
  type EstimateListRow,
} from './estimates';

describe('estimate naming and numbers', () => {
  it.each([
    [{}, { name: 'Estimate', plural: 'Estimates', prefix: 'E', expiryDays: 30 }],
    [{ estimate_name: 'Quote', estimate_expiry_days: '14' }, { name: 'Quote', plural: 'Quotes', prefix: 'Q', expiryDays: 14 }],
    [{ estimate_name: 'quote', estimate_expiry_days: '0' }, { name: 'Estimate', expiryDays: 30 }],
    [{ estimate_name: 'Bid', estimate_expiry_days: '7.5' }, { name: 'Bid', prefix: 'B', expiryDays: 30 }],
  ])('%j names them %j', (settings, naming) => {
    expect(estimateNaming(settings)).toMatchObject(naming);
  });

  it('counts on from the largest number with the prefix', () => {
    expect(nextEstimateNumber(['Q-1004', 'q-1010', 'E-2000', 'Q-12a', null], 'Q')).toBe('Q-1011');
    expect(nextEstimateNumber([], 'E')).toBe('E-1001');
    expect(nextEstimateNumber(['E-7'], 'E')).toBe('E-1001');
  });
});

const row = (id: number, fields: Partial<EstimateListRow>): EstimateListRow => ({
  id, number: `Q-${1000 + id}`, payee_id: 1, customer: 'Acme', date: '2025-03-01', expires: null, status: 'open', total: 10000,
  invoice_id: null, invoice_number: null, ...fields,
});

describe('estimate status, open quotes and figures', () => {
  const today = '2025-06-15';

  it.each([
    [{ status: 'open', expires: '2025-06-14' }, 'expired'],
    [{ status: 'open', expires: '2025-06-15' }, 'open'],
    [{ status: 'accepted', expires: '2025-01-01' }, 'accepted'],
    [{ status: 'declined' }, 'declined'],
    [{ status: 'accepted', invoice_id: 9 }, 'invoiced'],
  ])('%j shows as %s', (fields, shown) => {
    expect(estimateShownStatus(row(1, fields), today)).toBe(shown);
  });

  it('offers accepted, then open, then expired quotes of the customer, newest first within each', () => {
    const rows = [
      row(1, { status: 'open', date: '2025-05-01' }),
      row(2, { status: 'open', date: '2025-06-01' }),
      row(3, { status: 'open', expires: '2025-06-01', date: '2025-06-10' }),
      row(4, { status: 'accepted', date: '2025-01-01' }),
      row(5, { status: 'declined' }),
      row(6, { status: 'accepted', invoice_id: 7 }),
      row(7, { status: 'open', payee_id: 2 }),
    ];
    expect(openQuotes(rows, 1, today).map((q) => [q.id, q.shown])).toEqual([
      [4, 'accepted'],
      [2, 'open'],
      [1, 'open'],
      [3, 'expired'],
    ]);
  });

  it.each([
    [['open'], 'Acme has an estimate open:'],
    [['open', 'accepted'], 'Acme has 2 estimates open:'],
    [['open', 'expired'], 'Acme has 2 estimates:'],
  ] as const)('%j reads "%s"', (shown, text) => {
    expect(openQuotesText('Acme', estimateNaming({}), shown)).toBe(text);
  });

  it('says "a quote" and counts figures by what each estimate shows', () => {
    expect(openQuotesText('Acme', estimateNaming({ estimate_name: 'Quote' }), ['open'])).toBe('Acme has a quote open:');
    const figures = estimateFigures(
      [
        row(1, { total: 100 }),
        row(2, { total: 200, status: 'open', expires: '2025-01-01' }),
        row(3, { total: 400, status: 'accepted' }),
        row(4, { total: 800, status: 'accepted', invoice_id: 5 }),
        row(5, { total: 1600, status: 'accepted', invoice_id: 6, date: '2024-12-31' }),
      ],
      today,
    );
    expect(figures).toEqual({
      open: 100, openCount: 1, accepted: 400, acceptedCount: 1, invoicedThisYear: 800, invoicedCount: 1, yearCount: 4, year: '2025',
    });
    expect(estimateCount(1, estimateNaming({ estimate_name: 'Bid' }))).toBe('1 bid');
  });
});

describe('estimate timeline', () => {
  it('words each event newest first, and splits an edit into its changed parts', () => {
    const events = [
      { id: 1, kind: 'created', detail: null, at: '2025-04-01 09:00:00' },
      { id: 2, kind: 'edited', detail: 'Customer Acme Corp → Beta LLC; Total $250.00 → $300.00; Message changed', at: '2025-04-02 09:00:00' },
      { id: 3, kind: 'emailed', detail: 'ann@example.com', at: '2025-04-02 10:00:00' },
      { id: 4, kind: 'accepted', detail: null, at: '2025-04-03 09:00:00' },
      { id: 5, kind: 'reopened', detail: null, at: '2025-04-03 10:00:00' },
      { id: 6, kind: 'declined', detail: null, at: '2025-04-03 11:00:00' },
      { id: 7, kind: 'invoiced', detail: '1045', at: '2025-04-04 09:00:00' },
    ];
    const timeline = estimateTimeline(events);
    expect(timeline.map((entry) => entry.text)).toEqual([
      'Converted to invoice 1045',
      'Marked declined',
      'Reopened',
      'Marked accepted',
      'Emailed to ann@example.com',
      'Edited',
      'Created',
    ]);
    expect(timeline.find((entry) => entry.text === 'Edited')!.details).toEqual([
      { label: 'Customer', before: 'Acme Corp', after: 'Beta LLC' },
      { label: 'Total', before: '$250.00', after: '$300.00' },
      { after: 'Message changed' },
    ]);
  });
});
