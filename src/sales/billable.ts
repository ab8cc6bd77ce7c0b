// Costs and hours waiting to be billed to a customer, and the invoice lines
// they become. Each cost split and each time entry goes on one invoice only:
// storing the invoice records the link, so an item already on another invoice
// never shows here.
import { getDatabase } from '../db';
import { formatDate, formatMoney } from '../format';
import type { BillableCost } from '../ledger';
import { nextLineKey, type FormLine } from './lines';
import { minutesToHours } from './time';

export type { BillableCost } from '../ledger';
export { billableCosts } from '../ledger';

export interface BillableTime {
  id: number;
  date: string;
  person: string | null;
  minutes: number;
  notes: string | null;
  project_id: number | null;
  project_name: string | null;
  service_id: number | null;
  service_name: string | null;
  price: number | null;
  income_account_id: number | null;
  taxable: number | null;
}

// The customer's billable hours not yet on another invoice, oldest first.
export async function billableTime(customerId: number, invoiceId: number | null): Promise<BillableTime[]> {
  const db = await getDatabase();
  return db.select<BillableTime>(
    `SELECT e.id, e.date, p.name AS person, e.minutes, e.notes, e.project_id, pr.name AS project_name,
            e.product_id AS service_id, s.name AS service_name, s.price, s.income_account_id, s.taxable
       FROM time_entries e LEFT JOIN payees p ON p.id = e.person_id
       LEFT JOIN projects pr ON pr.id = e.project_id LEFT JOIN products s ON s.id = e.product_id
      WHERE e.customer_id = $1 AND e.billable = 1 AND (e.billed_invoice_id IS NULL OR e.billed_invoice_id = $2)
      ORDER BY e.date, e.id`,
    [customerId, invoiceId ?? -1],
  );
}

export const hoursOf = (minutes: number): string => String(minutesToHours(minutes));

// An entry's worth at its service's price: 0 without a price.
export const timeValue = (entry: Pick<BillableTime, 'minutes' | 'price'>): number =>
  entry.price === null ? 0 : Math.round(minutesToHours(entry.minutes) * entry.price);

export function costLine(cost: BillableCost, category: number | null): FormLine {
  const what = cost.memo?.trim() || cost.account_name;
  const where = cost.vendor ? `${cost.vendor}, ${formatDate(cost.date)}` : formatDate(cost.date);
  return {
    key: nextLineKey(),
    accountId: category,
    description: `${what} (${where})`,
    quantity: '1',
    rate: formatMoney(cost.amount, false),
    taxable: true,
    note: false,
    projectId: cost.project_id,
    track1Id: cost.track1_id,
    track2Id: cost.track2_id,
    billedLine: cost.id,
  };
}

export function timeLine(entry: BillableTime, customerCategory: number | null): FormLine {
  const notes = entry.notes?.trim() ? `: ${entry.notes.trim()}` : '';
  return {
    key: nextLineKey(),
    accountId: entry.income_account_id ?? customerCategory,
    description: `${entry.service_name ?? 'Time'}${notes} (${entry.person ?? ''}, ${formatDate(entry.date)})`,
    quantity: hoursOf(entry.minutes),
    rate: entry.price === null ? '' : formatMoney(entry.price, false),
    taxable: entry.taxable === null ? true : entry.taxable === 1,
    note: false,
    productId: entry.service_id,
    projectId: entry.project_id,
    billedTime: entry.id,
  };
}

type BilledField = 'billedLine' | 'billedTime';

// After a billable dialog's Done: the lines whose item was unticked go, and
// one line per newly ticked item is added at the end.
export function replaceBilledLines(lines: readonly FormLine[], field: BilledField, ticked: ReadonlySet<number>, added: readonly FormLine[]): FormLine[] {
  return [...lines.filter((l) => l[field] == null || ticked.has(l[field] as number)), ...added];
}

export const idsOn = (lines: readonly FormLine[], field: BilledField): Set<number> =>
  new Set(lines.flatMap((l) => (l[field] == null ? [] : [l[field] as number])));

// The billable links under an invoice's lines; null when there is nothing
// to show.
export function billableLinks(
  costs: readonly Pick<BillableCost, 'id'>[],
  times: readonly Pick<BillableTime, 'id' | 'project_id'>[],
  lines: readonly FormLine[],
  projectId: number | null,
): { costs: string | null; time: string | null } {
  const costsOn = idsOn(lines, 'billedLine');
  const timeOn = idsOn(lines, 'billedTime');
  const costsWaiting = costs.filter((c) => !costsOn.has(c.id)).length;
  const timeWaiting = times.filter((t) => !timeOn.has(t.id));
  const inProject = timeWaiting.filter((t) => projectId === null || t.project_id === projectId).length;
  const costText = costsWaiting > 0 ? `+ Add billable costs (${costsWaiting} waiting)` : costsOn.size > 0 ? `Billable costs (${costsOn.size} on this invoice)` : null;
  let timeText: string | null = null;
  if (inProject > 0) timeText = `+ Add billable time (${inProject} waiting)`;
  else if (timeWaiting.length > 0) timeText = `+ Add billable time (${timeWaiting.length} for other projects)`;
  else if (timeOn.size > 0) timeText = `Billable time (${timeOn.size} on this invoice)`;
  return { costs: costText, time: timeText };
}
