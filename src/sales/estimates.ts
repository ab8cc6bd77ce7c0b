// What the company calls its estimates, and reading one back as the invoice it
// would become. Estimates are kept in their own table, their lines as the
// invoice form's splits in JSON; they never touch the books.
import { getDatabase, newRowId, SAVED_ID, saveTogether, type Write } from '../db';
import { formatDate, formatMoney } from '../format';
import type { SplitInput, TransactionInput } from './types';

export const ESTIMATE_NAMES = ['Estimate', 'Quote', 'Proposal', 'Bid'] as const;

export interface EstimateNaming {
  name: string; // "Estimate", "Quote", "Proposal" or "Bid"
  plural: string;
  prefix: string; // of the numbers: E-1001, Q-1001…
  expiryDays: number;
}

// From the company settings: a stored name outside the four reads as
// "Estimate"; the expiry is a positive number of days, else 30.
export function estimateNaming(settings: Readonly<Record<string, string | undefined>>): EstimateNaming {
  const stored = settings.estimate_name ?? '';
  const name = (ESTIMATE_NAMES as readonly string[]).includes(stored) ? stored : 'Estimate';
  const days = Number(settings.estimate_expiry_days);
  const expiryDays = /^\d+$/.test(settings.estimate_expiry_days ?? '') && days > 0 ? days : 30;
  return { name, plural: `${name}s`, prefix: name[0], expiryDays };
}

// The number after the largest "{prefix}-{digits}" in use (the prefix in any
// case), counting from 1001: with "Q-1004" and "q-1010" the next quote is Q-1011.
export function nextEstimateNumber(numbers: ReadonlyArray<string | null>, prefix: string): string {
  const pattern = new RegExp(`^${prefix}-(\\d+)$`, 'i');
  let largest = 1000;
  for (const number of numbers) {
    const match = pattern.exec(number ?? '');
    if (match) largest = Math.max(largest, Number(match[1]));
  }
  return `${prefix}-${largest + 1}`;
}

export interface EstimateAsInvoice {
  id: number;
  status: string;
  invoiceId: number | null;
  txn: TransactionInput;
}

interface EstimateRow {
  id: number;
  number: string;
  payee_id: number | null;
  date: string;
  expires: string | null;
  status: string;
  memo: string | null;
  splits: string;
  invoice_id: number | null;
  ship_to: string | null;
  delivery: string | null;
  tax_state: string | null;
}

function parsedSplits(text: string): SplitInput[] {
  try {
    const splits: unknown = JSON.parse(text);
    return Array.isArray(splits) ? (splits as SplitInput[]) : [];
  } catch {
    return [];
  }
}

// The estimate as a new invoice transaction (its number as the reference, its
// expiry as the due date), or null when there is no such estimate.
export async function estimateAsInvoice(id: number): Promise<EstimateAsInvoice | null> {
  const db = await getDatabase();
  const [row] = await db.select<EstimateRow>(
    `SELECT id, number, payee_id, date, expires, status, memo, splits, invoice_id, ship_to, delivery, tax_state
       FROM estimates WHERE id = $1`,
    [id],
  );
  if (!row) return null;
  return {
    id: row.id,
    status: row.status,
    invoiceId: row.invoice_id,
    txn: {
      kind: 'invoice',
      date: row.date,
      reference: row.number,
      memo: row.memo,
      payeeId: row.payee_id,
      dueDate: row.expires,
      shipTo: row.ship_to,
      delivery: row.delivery,
      taxState: row.tax_state,
      splits: parsedSplits(row.splits),
    },
  };
}

export async function estimateNumbers(): Promise<string[]> {
  const db = await getDatabase();
  const rows = await db.select<{ number: string }>('SELECT number FROM estimates');
  return rows.map((row) => row.number);
}

const dateOrNone = (date: string | null | undefined) => (date ? formatDate(date) : 'none');

function linesDiffer(a: readonly SplitInput[], b: readonly SplitInput[]): boolean {
  const key = (s: SplitInput) => JSON.stringify([s.accountId, s.amount, s.memo ?? null, s.quantity ?? null, s.productId ?? null, s.taxable ?? null]);
  return a.length !== b.length || a.some((split, i) => key(split) !== key(b[i]));
}

// What an edit changed, for the estimate's timeline; empty when nothing did.
export function estimateChangeSummary(old: TransactionInput, next: TransactionInput, payeeName: (id: number | null | undefined) => string): string {
  const parts: string[] = [];
  if ((old.reference ?? '') !== (next.reference ?? '')) parts.push(`Number ${old.reference ?? ''} → ${next.reference ?? ''}`);
  if ((old.payeeId ?? null) !== (next.payeeId ?? null)) parts.push(`Customer ${payeeName(old.payeeId)} → ${payeeName(next.payeeId)}`);
  if (old.date !== next.date) parts.push(`Date ${dateOrNone(old.date)} → ${dateOrNone(next.date)}`);
  if ((old.dueDate ?? null) !== (next.dueDate ?? null)) parts.push(`Expires ${dateOrNone(old.dueDate)} → ${dateOrNone(next.dueDate)}`);
  const oldTotal = old.splits[0]?.amount ?? 0;
  const newTotal = next.splits[0]?.amount ?? 0;
  if (oldTotal !== newTotal) parts.push(`Total ${formatMoney(oldTotal)} → ${formatMoney(newTotal)}`);
  else if (linesDiffer(old.splits.slice(1), next.splits.slice(1))) parts.push('Lines changed');
  if ((old.memo ?? '') !== (next.memo ?? '')) parts.push('Message changed');
  return parts.join('; ');
}

const eventWrite = async (estimateId: number, kind: string, detail: string | null): Promise<Write> => ({
  sql: 'INSERT INTO estimate_events (id, estimate_id, kind, detail) VALUES ($1, $2, $3, $4)',
  params: [await newRowId('estimate_events'), estimateId, kind, detail],
});

// Records that an estimate went out by e-mail, to whom (null when unknown).
export async function recordEstimateEmailed(estimateId: number, recipients: string): Promise<void> {
  await saveTogether([await eventWrite(estimateId, 'emailed', recipients || null)]);
}

// Saves an estimate with its timeline event in one batch; answers its id.
// An edit that changed nothing writes no "edited" event.
export async function saveEstimate(
  txn: TransactionInput,
  id: number | null,
  previous: TransactionInput | null = null,
  payeeName: (id: number | null | undefined) => string = () => '?',
): Promise<number> {
  const values = [
    txn.reference ?? '',
    txn.payeeId ?? null,
    txn.date,
    txn.dueDate ?? null,
    txn.memo?.trim() || null,
    JSON.stringify(txn.splits),
    txn.splits[0]?.amount ?? 0,
    txn.shipTo?.trim() || null,
    txn.delivery ?? null,
    txn.taxState ?? null,
  ];
  if (id === null) {
    const newId = await newRowId('estimates');
    await saveTogether([
      {
        sql: `INSERT INTO estimates (number, payee_id, date, expires, memo, splits, total, ship_to, delivery, tax_state, id)
              VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)`,
        params: [...values, newId],
      },
      await eventWrite(newId, 'created', null),
    ]);
    return newId;
  }
  const summary = previous ? estimateChangeSummary(previous, txn, payeeName) : '';
  const writes: Write[] = [
    {
      sql: `UPDATE estimates SET number = $1, payee_id = $2, date = $3, expires = $4, memo = $5, splits = $6, total = $7,
              ship_to = $8, delivery = $9, tax_state = $10, updated_at = datetime('now') WHERE id = $11`,
      params: [...values, id],
    },
  ];
  if (summary !== '') writes.push(await eventWrite(id, 'edited', summary));
  await saveTogether(writes);
  return id;
}

export async function deleteEstimate(id: number): Promise<void> {
  await saveTogether([
    { sql: 'DELETE FROM estimate_events WHERE estimate_id = $1', params: [id] },
    { sql: 'DELETE FROM estimates WHERE id = $1', params: [id] },
  ]);
}

// The writes that mark the estimate invoiced, and accepted, by the invoice
// they are saved with, with its event naming the invoice's number.
export async function estimateInvoicedWrites(estimateId: number, invoiceNumber: string | null): Promise<Write[]> {
  return [
    { sql: "UPDATE estimates SET invoice_id = $1, status = 'accepted', updated_at = datetime('now') WHERE id = $2", params: [SAVED_ID, estimateId] },
    await eventWrite(estimateId, 'invoiced', invoiceNumber),
  ];
}

export type EstimateShownStatus = 'invoiced' | 'accepted' | 'declined' | 'expired' | 'open';

export const ESTIMATE_STATUS_LABELS: Record<EstimateShownStatus, string> = {
  invoiced: 'Invoiced',
  accepted: 'Accepted',
  declined: 'Declined',
  expired: 'Expired',
  open: 'Open',
};

// An open estimate past its expiry date shows as expired; it can still be
// accepted or converted.
export function estimateShownStatus(row: { status: string; invoice_id: number | null; expires: string | null }, today: string): EstimateShownStatus {
  if (row.invoice_id !== null) return 'invoiced';
  if (row.status === 'accepted' || row.status === 'declined') return row.status;
  return row.expires !== null && row.expires < today ? 'expired' : 'open';
}

export interface EstimateListRow {
  id: number;
  number: string;
  payee_id: number | null;
  customer: string | null;
  date: string;
  expires: string | null;
  status: string;
  total: number;
  invoice_id: number | null;
  invoice_number: string | null;
}

// Every estimate with its customer and its invoice's number, newest first.
export async function listEstimates(): Promise<EstimateListRow[]> {
  const db = await getDatabase();
  return db.select<EstimateListRow>(
    `SELECT e.id, e.number, e.payee_id, p.name AS customer, e.date, e.expires, e.status, e.total, e.invoice_id,
            t.reference AS invoice_number
       FROM estimates e LEFT JOIN payees p ON p.id = e.payee_id LEFT JOIN transactions t ON t.id = e.invoice_id
      ORDER BY e.date DESC, e.id DESC`,
  );
}

const QUOTE_ORDER: Partial<Record<EstimateShownStatus, number>> = { accepted: 0, open: 1, expired: 2 };

// The quotes a new invoice for the customer offers: accepted, then open, then
// expired ones, newest first within each; invoiced and declined ones never.
export function openQuotes<T extends EstimateListRow>(rows: readonly T[], customerId: number, today: string): (T & { shown: EstimateShownStatus })[] {
  return rows
    .filter((r) => r.payee_id === customerId)
    .map((r) => ({ ...r, shown: estimateShownStatus(r, today) }))
    .filter((r) => QUOTE_ORDER[r.shown] !== undefined)
    .sort((a, b) => QUOTE_ORDER[a.shown]! - QUOTE_ORDER[b.shown]! || (a.date < b.date ? 1 : a.date > b.date ? -1 : b.id - a.id));
}

export async function openQuotesOf(customerId: number, today: string) {
  return openQuotes(await listEstimates(), customerId, today);
}

const STATUS_EVENTS: Record<string, string> = { open: 'reopened', accepted: 'accepted', declined: 'declined' };

export async function setEstimateStatus(id: number, status: 'open' | 'accepted' | 'declined'): Promise<void> {
  await saveTogether([
    { sql: "UPDATE estimates SET status = $1, updated_at = datetime('now') WHERE id = $2", params: [status, id] },
    await eventWrite(id, STATUS_EVENTS[status], null),
  ]);
}

// The sentence over a new invoice's open quotes: "Acme has an estimate open:",
// "Acme has 3 quotes:" (not "open" once one has expired).
export function openQuotesText(customer: string, naming: Pick<EstimateNaming, 'name' | 'plural'>, shown: readonly EstimateShownStatus[]): string {
  const lower = naming.name.toLowerCase();
  const what = shown.length === 1 ? `${/^[aeiou]/.test(lower) ? 'an' : 'a'} ${lower}` : `${shown.length} ${naming.plural.toLowerCase()}`;
  return `${customer} has ${what}${shown.includes('expired') ? '' : ' open'}:`;
}

export interface EstimateFigures {
  open: number;
  openCount: number;
  accepted: number;
  acceptedCount: number;
  invoicedThisYear: number;
  invoicedCount: number;
  yearCount: number;
  year: string;
}

// The estimates page's three figures: what waits on customers, what was
// accepted and waits to be converted, and what this year's became invoices.
export function estimateFigures(rows: readonly EstimateListRow[], today: string): EstimateFigures {
  const year = today.slice(0, 4);
  const figures: EstimateFigures = { open: 0, openCount: 0, accepted: 0, acceptedCount: 0, invoicedThisYear: 0, invoicedCount: 0, yearCount: 0, year };
  for (const row of rows) {
    const shown = estimateShownStatus(row, today);
    if (shown === 'open') {
      figures.open += row.total;
      figures.openCount += 1;
    } else if (shown === 'accepted') {
      figures.accepted += row.total;
      figures.acceptedCount += 1;
    }
    if (row.date.startsWith(year)) {
      figures.yearCount += 1;
      if (shown === 'invoiced') {
        figures.invoicedThisYear += row.total;
        figures.invoicedCount += 1;
      }
    }
  }
  return figures;
}

// "1 quote", "3 quotes" in lower case.
export const estimateCount = (count: number, naming: Pick<EstimateNaming, 'name' | 'plural'>): string =>
  `${count} ${(count === 1 ? naming.name : naming.plural).toLowerCase()}`;

export interface EstimateEvent {
  id: number;
  kind: string;
  detail: string | null;
  at: string;
}

// The estimate's events, oldest first (by time, then id).
export async function estimateEvents(id: number): Promise<EstimateEvent[]> {
  const db = await getDatabase();
  return db.select<EstimateEvent>('SELECT id, kind, detail, at FROM estimate_events WHERE estimate_id = $1 ORDER BY at, id', [id]);
}

export interface EstimateTimelineEntry {
  key: string;
  at: string;
  text: string;
  details: { label?: string; before?: string; after: string }[];
  money: boolean;
}

const EVENT_TEXTS: Record<string, (detail: string) => string> = {
  created: () => 'Created',
  edited: () => 'Edited',
  emailed: (who) => (who ? `Emailed to ${who}` : 'Emailed'),
  invoiced: (number) => (number ? `Converted to invoice ${number}` : 'Converted to invoice'),
  accepted: () => 'Marked accepted',
  declined: () => 'Marked declined',
  reopened: () => 'Reopened',
};

// "Customer Acme → Bolt Ltd" reads as the label, what it was and what it became;
// a part without an arrow ("Lines changed") is shown as it is.
function changedPart(part: string): EstimateTimelineEntry['details'][number] {
  const match = /^(\S+) (.*) → (.*)$/.exec(part);
  return match ? { label: match[1], before: match[2], after: match[3] } : { after: part };
}

// The events as timeline entries, newest first; an edit lists its changed parts.
export function estimateTimeline(events: readonly EstimateEvent[]): EstimateTimelineEntry[] {
  return events
    .map((event) => ({
      key: `estimate-event-${event.id}`,
      at: event.at,
      text: (EVENT_TEXTS[event.kind] ?? (() => event.kind))(event.detail ?? ''),
      details: event.kind === 'edited' && event.detail ? event.detail.split('; ').map(changedPart) : [],
      money: false,
    }))
    .reverse();
}
