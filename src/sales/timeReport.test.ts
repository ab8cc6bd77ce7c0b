import { describe, expect, test } from 'vitest';
import type { TimeEntryRow } from './timeEntries';
import { groupTimeEntries, unpricedNote } from './timeReport';

let nextId = 1;
const entry = (more: Partial<TimeEntryRow>): TimeEntryRow => ({
  id: nextId++, date: '2025-05-12', person_id: 1, person_name: 'Ann', customer_id: null, customer_name: null, project_id: null,
  project_name: null, product_id: null, service_name: null, price: null, minutes: 60, billable: 0, notes: null,
  billed_invoice_id: null, invoice_number: null, ...more,
});

describe('time report groups', () => {
  test('customers of one name in two cases are two groups side by side; no customer comes last', () => {
    const groups = groupTimeEntries(
      [entry({ customer_id: 2, customer_name: 'acme' }), entry({}), entry({ customer_id: 3, customer_name: 'Acme' }), entry({ customer_id: 4, customer_name: 'Beta' })],
      'customer',
      null,
    );
    expect(groups.map((g) => g.name)).toEqual(['acme', 'Acme', 'Beta', 'No customer']);
  });

  test('by project then person: "No project" last with the people under it', () => {
    const groups = groupTimeEntries(
      [entry({ person_id: 2, person_name: 'Bo' }), entry({ project_id: 7, project_name: 'Deck', customer_id: 2, customer_name: 'Acme' }), entry({})],
      'project',
      'person',
    );
    expect(groups.map((g) => [g.name, g.subgroups?.map((s) => s.name)])).toEqual([
      ['Acme · Deck', ['Ann']],
      ['No project', ['Ann', 'Bo']],
    ]);
  });

  test('billed time counts as billed even with its billable flag now off; unbilled time is valued at its price', () => {
    const [group] = groupTimeEntries(
      [entry({ billed_invoice_id: 9, billable: 0, minutes: 30 }), entry({ billable: 1, minutes: 90, price: 8000 }), entry({ billable: 1, minutes: 60 })],
      'person',
      null,
    );
    expect(group.totals).toEqual({ billed: 30, unbilled: 150, notBillable: 0, total: 180, unbilledValue: 12000, unpriced: 60 });
    expect(unpricedNote(60, '1')).toBe("1 unbilled hour has no service price and isn't included in the total.");
    expect(unpricedNote(90, '1.5')).toBe("1.5 unbilled hours have no service price and aren't included in the total.");
  });
});
