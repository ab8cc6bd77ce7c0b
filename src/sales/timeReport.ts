// The time report's groups: entries gathered on one or two levels (person,
// customer, project, service) with billed, unbilled and not-billable hours
// and the value of unbilled time.
import type { TimeEntryRow } from './timeEntries';

export type TimeGrouping = 'person' | 'customer' | 'project' | 'service';

export const TIME_GROUPINGS: ReadonlyArray<{ id: TimeGrouping; label: string }> = [
  { id: 'person', label: 'Person' },
  { id: 'customer', label: 'Customer' },
  { id: 'project', label: 'Project' },
  { id: 'service', label: 'Service' },
];

export interface TimeTotals {
  billed: number; // minutes
  unbilled: number;
  notBillable: number;
  total: number;
  unbilledValue: number; // cents, of unbilled time that has a price
  unpriced: number; // minutes of unbilled time without a price
}

export interface TimeGroup {
  key: string;
  name: string;
  last: boolean; // the group of entries without a customer, project or service
  totals: TimeTotals;
  entries: TimeEntryRow[];
  subgroups: TimeGroup[] | null;
}

export const entryStatus = (e: Pick<TimeEntryRow, 'billed_invoice_id' | 'billable'>) =>
  e.billed_invoice_id !== null ? 'billed' : e.billable ? 'unbilled' : 'not-billable';

export const entryValue = (e: Pick<TimeEntryRow, 'minutes' | 'price'>) => (e.price == null ? 0 : Math.round((e.minutes * e.price) / 60));

export function timeTotals(entries: readonly TimeEntryRow[]): TimeTotals {
  const totals: TimeTotals = { billed: 0, unbilled: 0, notBillable: 0, total: 0, unbilledValue: 0, unpriced: 0 };
  for (const e of entries) {
    const status = entryStatus(e);
    if (status === 'billed') totals.billed += e.minutes;
    else if (status === 'unbilled') {
      totals.unbilled += e.minutes;
      if (e.price == null) totals.unpriced += e.minutes;
      else totals.unbilledValue += entryValue(e);
    } else totals.notBillable += e.minutes;
    totals.total += e.minutes;
  }
  return totals;
}

function groupKey(e: TimeEntryRow, by: TimeGrouping): { key: string; name: string; last: boolean } {
  switch (by) {
    case 'person':
      return { key: `p${e.person_id}`, name: e.person_name, last: false };
    case 'customer':
      return e.customer_id === null ? { key: 'none', name: 'No customer', last: true } : { key: `c${e.customer_id}`, name: e.customer_name ?? '', last: false };
    case 'project':
      if (e.project_id === null) return { key: 'none', name: 'No project', last: true };
      return { key: `j${e.project_id}`, name: e.customer_name ? `${e.customer_name} · ${e.project_name ?? ''}` : (e.project_name ?? ''), last: false };
    case 'service':
      return e.product_id === null ? { key: 'none', name: 'No service', last: true } : { key: `s${e.product_id}`, name: e.service_name ?? '', last: false };
  }
}

const byName = new Intl.Collator(undefined, { sensitivity: 'base' });

export function groupTimeEntries(entries: readonly TimeEntryRow[], by: TimeGrouping, thenBy: TimeGrouping | null): TimeGroup[] {
  const groups = new Map<string, TimeGroup>();
  for (const entry of entries) {
    const { key, name, last } = groupKey(entry, by);
    let group = groups.get(key);
    if (!group) {
      group = { key, name, last, totals: timeTotals([]), entries: [], subgroups: null };
      groups.set(key, group);
    }
    group.entries.push(entry);
  }
  const list = [...groups.values()].sort((a, b) => Number(a.last) - Number(b.last) || byName.compare(a.name, b.name));
  for (const group of list) {
    group.entries.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.id - b.id));
    group.totals = timeTotals(group.entries);
    if (thenBy && thenBy !== by) group.subgroups = groupTimeEntries(group.entries, thenBy, null);
  }
  return list;
}

// The details of an entry the grouping doesn't already give.
export function entryDetails(e: TimeEntryRow, shown: readonly TimeGrouping[]): string {
  const parts: string[] = [];
  if (!shown.includes('person')) parts.push(e.person_name);
  if (!shown.includes('customer') && !shown.includes('project')) parts.push([e.customer_name, e.project_name].filter(Boolean).join(' · '));
  else if (!shown.includes('project') && e.project_name) parts.push(e.project_name);
  if (!shown.includes('service') && e.service_name) parts.push(e.service_name);
  if (e.notes) parts.push(e.notes);
  return parts.filter((p) => p !== '').join(' · ');
}

export function unpricedNote(minutes: number, hours: string): string | null {
  if (minutes === 0) return null;
  return minutes === 60
    ? `${hours} unbilled hour has no service price and isn't included in the total.`
    : `${hours} unbilled hours have no service price and aren't included in the total.`;
}
