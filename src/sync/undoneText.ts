// The words of the two sync banners and of the list of records that weren't
// saved: worked out from stored rows and the clock, so they are tested apart
// from the screens.
import type { SyncStatus } from '../db';
import { formatDate, formatDollars } from '../format';
import { kindLabel, type TransactionInput } from '../ledger';
import type { UndoneChange } from './syncNotes';

const WEEK_MS = 7 * 24 * 60 * 60 * 1000;

// The stamp is UTC text ("2026-12-01 09:30:00" or ISO); read as UTC.
function stampTime(stamp: string): number {
  const iso = stamp.includes('T') ? stamp : stamp.replace(' ', 'T');
  return Date.parse(/[zZ]|[+-]\d\d:?\d\d$/.test(iso) ? iso : `${iso}Z`);
}

const pad = (n: number) => String(n).padStart(2, '0');

// A week without sending: the changes made since that day haven't synced.
export function staleSyncText(status: SyncStatus | null, now: number): string | null {
  if (!status?.shared || !status.waiting || !status.waiting_since) return null;
  const since = stampTime(status.waiting_since);
  if (Number.isNaN(since) || now - since < WEEK_MS) return null;
  const day = new Date(since);
  const date = `${pad(day.getMonth() + 1)}/${pad(day.getDate())}/${day.getFullYear()}`;
  return `Changes you've made since ${date} haven't synced. Connect to the internet to sync them.`;
}

const CLOSED_THROUGH = /closed through (\d{4}-\d{2}-\d{2})/;

// One line for all the records sync took back: why, when every one of them
// has the same kind of reason.
export function undoneSummaryText(reasons: readonly string[]): string {
  const n = reasons.length;
  const head = `${n === 1 ? '1 record' : `${n} records`} couldn't be saved during sync`;
  const verb = n === 1 ? 'it was' : 'they were';
  const dates = reasons.map((reason) => CLOSED_THROUGH.exec(reason)?.[1] ?? null);
  const reconciled = reasons.map((reason) => reason.includes('reconciled'));
  if (dates.every((date) => date !== null)) {
    if (dates.every((date) => date === dates[0])) return `${head}: the books were closed through ${formatDate(dates[0]!)}.`;
    return `${head}: ${verb} in a closed period.`;
  }
  if (reconciled.every(Boolean)) return `${head}: ${verb} already reconciled.`;
  if (reasons.every((_, i) => dates[i] !== null || reconciled[i])) return `${head}: ${verb} in a closed period or already reconciled.`;
  return `${head}.`;
}

// Kinds whose entries carry stock or pay figures worked out when they were
// made: saving them again as plain entries would be wrong.
const NOT_SAVED_AGAIN = new Set(['build', 'stock_adjustment', 'paycheck']);

type Entry = Record<string, unknown>;

// The entry of a record that was new here, read as the form input it was
// (the stored copy names its columns as the tables do). Null when it isn't
// JSON of an entry.
export function undoneEntry(row: Pick<UndoneChange, 'action' | 'entry'>): TransactionInput | null {
  if (row.action !== 'new' || !row.entry) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(row.entry);
  } catch {
    return null;
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
  return entryAsInput(parsed as Entry);
}

const camel = (name: string) => name.replace(/_([a-z0-9])/g, (_, letter: string) => letter.toUpperCase());

function camelKeys(record: Entry): Entry {
  const out: Entry = {};
  for (const [key, value] of Object.entries(record)) out[camel(key)] = value;
  return out;
}

function entryAsInput(entry: Entry): TransactionInput {
  const input = camelKeys(entry) as unknown as TransactionInput;
  const splits = Array.isArray(entry.splits) ? (entry.splits as Entry[]) : [];
  const applications = Array.isArray(entry.applications) ? (entry.applications as Entry[]) : [];
  return { ...input, splits: splits.map(camelKeys) as never, applications: applications.map(camelKeys) as never };
}

export function maySaveAgain(row: Pick<UndoneChange, 'action' | 'entry'>): boolean {
  const entry = undoneEntry(row);
  return entry !== null && !NOT_SAVED_AGAIN.has(entry.kind ?? 'journal');
}

const ISO_DATE = /\b(\d{4})-(\d{2})-(\d{2})\b/g;

function reasonText(reason: string): string {
  const text = reason.replace(ISO_DATE, (_, y: string, m: string, d: string) => `${m}/${d}/${y}`);
  return text.charAt(0).toUpperCase() + text.slice(1);
}

const titled = (kind: string, reference: string | null | undefined) =>
  reference ? `${kindLabel(kind)} ${reference}` : kindLabel(kind);

// The row's bold title and its muted line in the list of records that weren't saved.
export function undoneRowText(row: UndoneChange, payeeName: (id: number) => string | undefined): { title: string; detail: string } {
  const why = reasonText(row.reason);
  const entry = undoneEntry(row);
  if (entry) {
    const positive = (entry.splits ?? []).reduce((sum, split) => sum + (split.amount > 0 ? split.amount : 0), 0);
    const parts = [
      titled(entry.kind ?? 'journal', entry.reference),
      entry.payeeId != null ? payeeName(entry.payeeId) : undefined,
      entry.date ? formatDate(entry.date) : undefined,
      formatDollars(positive),
    ];
    return { title: parts.filter(Boolean).join(' · '), detail: `Entered here but not saved. ${why}` };
  }
  const title = row.current
    ? [titled(row.current.kind, row.current.reference), formatDate(row.current.date)].join(' · ')
    : `Transaction #${row.transaction_id ?? '?'}`;
  const detail = row.action === 'deleted' ? `It's back: deleting it wasn't saved. ${why}` : `Your change wasn't saved. ${why}`;
  return { title, detail };
}

// The entry to save again on the chosen day: a due date before it moves with it.
export function entryOnDate(entry: TransactionInput, date: string): TransactionInput {
  const dueDate = entry.dueDate && entry.dueDate < date ? date : entry.dueDate;
  return { ...entry, date, ...(dueDate !== undefined ? { dueDate } : {}) };
}
