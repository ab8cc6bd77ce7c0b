import { describe, expect, it } from 'vitest';
import { billableLinks, costLine, replaceBilledLines, timeLine, timeValue, type BillableCost, type BillableTime } from './billable';
import { newInvoiceLine, summarizeDocumentLines, type FormLine } from './lines';

const SALES = 11;
const RECEIVABLE = 3;

const cost = (id: number, fields: Partial<BillableCost> = {}): BillableCost => ({
  id, transaction_id: 100 + id, kind: 'expense', date: '2025-04-02', vendor: 'Lumber Co', memo: 'Decking', account_name: 'Job materials',
  amount: 12550, project_id: null, project_name: null, track1_id: null, track2_id: null, ...fields,
});

const entry = (id: number, fields: Partial<BillableTime> = {}): BillableTime => ({
  id, date: '2025-04-03', person: 'Sam', minutes: 90, notes: null, project_id: null, project_name: null, service_id: 5,
  service_name: 'Design', price: 8000, income_account_id: 12, taxable: 0, ...fields,
});

describe('billable items as invoice lines', () => {
  it('bills a cost at what was paid, taxable, in the customer category with its tags', () => {
    expect(costLine(cost(1, { project_id: 4, track1_id: 6 }), SALES)).toMatchObject({
      accountId: SALES, description: 'Decking (Lumber Co, 04/02/2025)', quantity: '1', rate: '125.50', taxable: true,
      billedLine: 1, projectId: 4, track1Id: 6,
    });
    expect(costLine(cost(2, { vendor: null, memo: '  ' }), SALES).description).toBe('Job materials (04/02/2025)');
  });

  it.each([
    [90, 8000, '1.5', 12000],
    [100, 8000, '1.67', 13360],
  ])('%i minutes at %i cents an hour is quantity %s and %i cents', (minutes, price, quantity, amount) => {
    const line = timeLine(entry(1, { minutes, price }), SALES);
    expect(line.quantity).toBe(quantity);
    expect(timeValue({ minutes, price })).toBe(amount);
    expect(summarizeDocumentLines(RECEIVABLE, [line], null, false).total).toBe(amount);
  });

  it('names time by service, notes, person and date, and takes the service account and tax flag', () => {
    expect(timeLine(entry(1, { notes: 'Kitchen plan', project_id: 3 }), SALES)).toMatchObject({
      accountId: 12, description: 'Design: Kitchen plan (Sam, 04/03/2025)', productId: 5, taxable: false, billedTime: 1, projectId: 3,
    });
    const unpriced = timeLine(entry(2, { service_id: null, service_name: null, price: null, income_account_id: null, taxable: null }), SALES);
    expect(unpriced).toMatchObject({ accountId: SALES, description: 'Time (Sam, 04/03/2025)', rate: '', taxable: true });
    expect(timeValue({ minutes: 60, price: null })).toBe(0);
    expect(summarizeDocumentLines(RECEIVABLE, [unpriced], null, false).lineErrors).toEqual(["Enter a rate, or 0 if it's free."]);
  });

  it('drops the lines of unticked items and adds the newly ticked ones at the end', () => {
    const plain = { ...newInvoiceLine(SALES), description: 'Labor', rate: '50' };
    const lines: FormLine[] = [plain, costLine(cost(1), SALES), costLine(cost(2), SALES), timeLine(entry(1), SALES)];
    const next = replaceBilledLines(lines, 'billedLine', new Set([2, 3]), [costLine(cost(3), SALES)]);
    expect(next.map((l) => [l.billedLine ?? null, l.billedTime ?? null])).toEqual([
      [null, null],
      [2, null],
      [null, 1],
      [3, null],
    ]);
  });
});

describe('billable links', () => {
  const none: FormLine[] = [newInvoiceLine(SALES)];

  it('counts what waits, not what is already on the invoice', () => {
    expect(billableLinks([cost(1), cost(2)], [], [costLine(cost(1), SALES)], null)).toEqual({
      costs: '+ Add billable costs (1 waiting)', time: null,
    });
    expect(billableLinks([cost(1)], [], [costLine(cost(1), SALES)], null)).toEqual({ costs: 'Billable costs (1 on this invoice)', time: null });
    expect(billableLinks([], [], none, null)).toEqual({ costs: null, time: null });
  });

  it("counts time in the document's project, else points to other projects", () => {
    const times = [entry(1, { project_id: 7 }), entry(2, { project_id: 8 }), entry(3, { project_id: 8 })];
    expect(billableLinks([], times, none, null).time).toBe('+ Add billable time (3 waiting)');
    expect(billableLinks([], times, none, 7).time).toBe('+ Add billable time (1 waiting)');
    expect(billableLinks([], times, [timeLine(times[0], SALES)], 7).time).toBe('+ Add billable time (2 for other projects)');
    expect(billableLinks([], times.slice(0, 1), [timeLine(times[0], SALES)], 7).time).toBe('Billable time (1 on this invoice)');
  });
});
