// Recurring transactions: a template (a saved transaction less its date and
// invoice number) with a schedule. Due occurrences are created
// automatically or offered as reminders on Home. The schedule arithmetic,
// the template conversions, the table's reads and writes and the run over
// due occurrences live here.
import { getDatabase, newRowId, saveTogether, type Write } from '../db';
import { formatMoney, MONTH_ABBREVIATIONS } from '../format';
import { invoiceNumbers, nextInvoiceNumber } from './invoiceNumbers';
import { saveTransaction } from './transactions';
import type { SplitInput, TransactionInput } from './types';
import { TRANSACTION_KIND_LABELS } from './vocabulary';

export type Frequency = 'weekly' | 'monthly' | 'quarterly' | 'yearly';

export interface Schedule {
  frequency: Frequency | string;
  interval_count: number;
  start_date: string;
}

export interface RecurringRow extends Schedule {
  id: number;
  name: string;
  kind: string;
  template: string;
  next_date: string;
  end_date: string | null;
  remaining: number | null;
  mode: 'auto' | 'remind' | string;
  is_active: number;
  created_at?: string;
}

export interface Template {
  kind: string;
  payeeId: number | null;
  memo?: string;
  reference?: string;
  splits: SplitInput[];
  dueDays: number | null;
}

export const MONTHS_PER_FREQUENCY: Readonly<Record<string, number>> = { monthly: 1, quarterly: 3, yearly: 12 };

export const RECURRING_ADD_KINDS: readonly string[] = ['expense', 'deposit', 'transfer', 'invoice', 'bill'];

const pad = (n: number) => String(n).padStart(2, '0');

function utcParts(date: string): [number, number, number] {
  const [y, m, d] = date.split('-').map(Number);
  return [y, m, d];
}

function utcIso(date: Date): string {
  return `${String(date.getUTCFullYear()).padStart(4, '0')}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
}

function utcDate(year: number, monthIndex: number, day: number): Date {
  const date = new Date(0);
  date.setUTCFullYear(year, monthIndex, day);
  return date;
}

const daysInMonth = (year: number, monthIndex: number) => utcDate(year, monthIndex + 1, 0).getUTCDate();

const every = (schedule: Pick<Schedule, 'interval_count'>) => Math.max(1, Math.trunc(Number(schedule.interval_count)) || 1);

// The occurrence after `date`. Months repeat on the start date's day, lowered
// in shorter months, so a schedule started on the 31st comes back to the
// 31st after February.
export function nextOccurrence(date: string, schedule: Schedule): string {
  const n = every(schedule);
  const [y, m, d] = utcParts(date);
  if (schedule.frequency === 'weekly') return utcIso(utcDate(y, m - 1, d + 7 * n));
  const months = (MONTHS_PER_FREQUENCY[schedule.frequency] ?? 1) * n;
  const target = utcDate(y, m - 1 + months, 1);
  const startDay = utcParts(schedule.start_date)[2];
  const day = Math.min(startDay, daysInMonth(target.getUTCFullYear(), target.getUTCMonth()));
  return utcIso(utcDate(target.getUTCFullYear(), target.getUTCMonth(), day));
}

export function isFinished(row: Pick<RecurringRow, 'end_date' | 'remaining'>, date: string): boolean {
  return (row.remaining !== null && row.remaining <= 0) || (row.end_date !== null && date > row.end_date);
}

export function dueOccurrences(row: RecurringRow, upTo: string, limit = 24): string[] {
  const dates: string[] = [];
  let date = row.next_date;
  let remaining = row.remaining;
  while (date <= upTo && dates.length < limit && (row.end_date === null || date <= row.end_date) && (remaining === null || remaining > 0)) {
    dates.push(date);
    date = nextOccurrence(date, row);
    if (remaining !== null) remaining -= 1;
  }
  return dates;
}

const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const UNITS: Readonly<Record<string, string>> = { weekly: 'week', monthly: 'month', quarterly: 'quarter', yearly: 'year' };

function ordinal(day: number): string {
  const teen = day % 100 >= 11 && day % 100 <= 13;
  const suffix = teen ? 'th' : ({ 1: 'st', 2: 'nd', 3: 'rd' } as Record<number, string>)[day % 10] ?? 'th';
  return `${day}${suffix}`;
}

export function describeSchedule(schedule: Schedule): string {
  const n = every(schedule);
  const unit = UNITS[schedule.frequency] ?? 'month';
  const start = n === 1 ? `Every ${unit}` : `Every ${n} ${unit}s`;
  const [y, m, d] = utcParts(schedule.start_date);
  if (schedule.frequency === 'weekly') return `${start} on ${WEEKDAYS[utcDate(y, m - 1, d).getUTCDay()]}`;
  if (schedule.frequency === 'yearly') return `${start} on ${MONTH_ABBREVIATIONS[m - 1]} ${d}`;
  const last = d >= 29 && d === daysInMonth(y, m - 1);
  return `${start} on the ${last ? 'last day' : ordinal(d)}`;
}

const daysFromTo = (from: string, to: string) => {
  const [fy, fm, fd] = utcParts(from);
  const [ty, tm, td] = utcParts(to);
  return Math.round((utcDate(ty, tm - 1, td).getTime() - utcDate(fy, fm - 1, fd).getTime()) / 86_400_000);
};

const addUtcDays = (date: string, days: number) => {
  const [y, m, d] = utcParts(date);
  return utcIso(utcDate(y, m - 1, d + days));
};

// Lines keep what repeats; what ties a line to one document (its id, billed
// costs and time, purchase-order lines) stays behind.
function templateSplit(split: SplitInput): SplitInput {
  const { id: _id, billedCostId: _c, billedTimeId: _t, billedInvoiceId: _i, poLineId: _p, poQuantity: _q, ...kept } = split;
  return kept;
}

export function templateFromTransaction(txn: TransactionInput): Template {
  const template: Template = {
    kind: txn.kind ?? 'journal',
    payeeId: txn.payeeId ?? null,
    splits: txn.splits.map(templateSplit),
    dueDays: txn.dueDate ? daysFromTo(txn.date, txn.dueDate) : null,
  };
  if (txn.memo != null) template.memo = txn.memo;
  if (template.kind === 'bill' && txn.reference != null) template.reference = txn.reference;
  return template;
}

export function transactionFromTemplate(template: Template, date: string, invoiceNumber: string | null): TransactionInput {
  const txn: TransactionInput = {
    kind: template.kind,
    date,
    payeeId: template.payeeId ?? null,
    splits: template.splits,
  };
  if (template.memo !== undefined) txn.memo = template.memo;
  const reference = template.kind === 'invoice' ? invoiceNumber : template.reference;
  if (reference) txn.reference = reference;
  if (template.dueDays !== null && template.dueDays !== undefined) txn.dueDate = addUtcDays(date, template.dueDays);
  return txn;
}

export const parseTemplate = (text: string): Template => JSON.parse(text) as Template;

export function templateAmount(template: Pick<Template, 'splits'>): number {
  return template.splits.reduce((sum, s) => (s.amount > 0 ? sum + s.amount : sum), 0);
}

export const templateAmountText = (template: Pick<Template, 'splits'>) => `$${formatMoney(templateAmount(template))}`;

// A few words on what a template makes: "Expense for $1,200.00".
export function describeTemplate(template: Pick<Template, 'kind' | 'splits'>): string {
  return `${TRANSACTION_KIND_LABELS[template.kind] ?? template.kind} for ${templateAmountText(template)}`;
}

// Data ---------------------------------------------------------------------------

export async function loadRecurring(): Promise<RecurringRow[]> {
  const db = await getDatabase();
  return db.select<RecurringRow>('SELECT * FROM recurring ORDER BY is_active DESC, next_date, name COLLATE NOCASE');
}

export interface RecurringFields {
  name: string;
  kind: string;
  template: string;
  frequency: string;
  interval_count: number;
  start_date: string;
  next_date: string;
  end_date: string | null;
  remaining: number | null;
  mode: string;
  is_active: number;
}

export async function saveRecurring(id: number | null, fields: RecurringFields): Promise<number> {
  const db = await getDatabase();
  const values = [
    fields.name.trim(),
    fields.kind,
    fields.template,
    fields.frequency,
    fields.interval_count,
    fields.start_date,
    fields.next_date,
    fields.end_date,
    fields.remaining,
    fields.mode,
    fields.is_active,
  ];
  if (id !== null) {
    await db.execute(
      `UPDATE recurring SET name = $1, kind = $2, template = $3, frequency = $4, interval_count = $5, start_date = $6,
              next_date = $7, end_date = $8, remaining = $9, mode = $10, is_active = $11 WHERE id = $12`,
      [...values, id],
    );
    return id;
  }
  const newId = await newRowId('recurring');
  await db.execute(
    `INSERT INTO recurring (name, kind, template, frequency, interval_count, start_date, next_date, end_date, remaining,
                            mode, is_active, id)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)`,
    [...values, newId],
  );
  return newId;
}

export async function deleteRecurring(id: number): Promise<void> {
  const db = await getDatabase();
  await db.execute('DELETE FROM recurring WHERE id = $1', [id]);
}

export interface Advance {
  write: Write;
  // Copies the new schedule into the row in memory once the write is saved.
  apply: () => void;
}

export function advanceWrite(row: RecurringRow, date: string): Advance {
  const next = nextOccurrence(date, row);
  const remaining = row.remaining === null ? null : row.remaining - 1;
  const active = isFinished({ end_date: row.end_date, remaining }, next) ? 0 : 1;
  return {
    write: {
      sql: 'UPDATE recurring SET next_date = $1, remaining = $2, is_active = $3 WHERE id = $4',
      params: [next, remaining, active, row.id],
    },
    apply: () => {
      row.next_date = next;
      row.remaining = remaining;
      row.is_active = active;
    },
  };
}

export async function advanceRecurring(row: RecurringRow, date: string): Promise<void> {
  const advance = advanceWrite(row, date);
  await saveTogether([advance.write]);
  advance.apply();
}

export const skipRecurring = (row: RecurringRow) => advanceRecurring(row, row.next_date);

export async function restoreRecurring(state: Pick<RecurringRow, 'id' | 'next_date' | 'remaining' | 'is_active'>): Promise<void> {
  await saveTogether([
    {
      sql: 'UPDATE recurring SET next_date = $1, remaining = $2, is_active = $3 WHERE id = $4',
      params: [state.next_date, state.remaining, state.is_active, state.id],
    },
  ]);
}

// Creates one occurrence: the transaction and the schedule's advance are
// saved together or not at all. An invoice takes the next free number; a run
// that creates several passes the numbers it read once and keeps them up to
// date.
export async function createOccurrence(row: RecurringRow, date: string, numbers?: string[]): Promise<number> {
  const template = parseTemplate(row.template);
  let number: string | null = null;
  if (template.kind === 'invoice') number = nextInvoiceNumber(numbers ?? (await invoiceNumbers()));
  const advance = advanceWrite(row, date);
  const id = await saveTransaction(transactionFromTemplate(template, date, number), null, [advance.write]);
  advance.apply();
  if (number !== null) numbers?.push(number);
  return id;
}

export interface RecurringRun {
  created: { name: string; date: string; id: number; kind: string }[];
  due: RecurringRow[];
  problems: string[];
}

let running: Promise<RecurringRun> | null = null;
let queued: Promise<RecurringRun> | null = null;

// Creates the automatic occurrences due up to today and gathers the
// reminders (and, on a computer that doesn't create them, the automatic
// ones too). Runs never overlap, so no occurrence is made twice. A call
// while a run is going gets the next run, shared by every call meanwhile:
// the one going read the templates before the call, and may miss what
// changed since.
export function runDueRecurring(today: string): Promise<RecurringRun> {
  if (!running) return startRun(today);
  queued ??= running
    .catch(() => undefined)
    .then(() => {
      queued = null;
      return startRun(today);
    });
  return queued;
}

function startRun(today: string): Promise<RecurringRun> {
  running = runOnce(today).finally(() => {
    running = null;
  });
  return running;
}

// Every computer of a shared company holds the same templates, and each
// would create the same due occurrences, doubled once sync brings them
// together. Only the first computer (device number 0, which is also every
// company that isn't shared) creates them; the others offer them to create
// by hand, as reminders are.
async function createsAutomatically(): Promise<boolean> {
  const db = await getDatabase();
  const [device] = await db.select<{ number: number }>('SELECT number FROM sync_device WHERE id = 1');
  return Number(device?.number ?? 0) === 0;
}

async function runOnce(today: string): Promise<RecurringRun> {
  const run: RecurringRun = { created: [], due: [], problems: [] };
  let numbers: string[] | null = null;
  const [rows, creates] = await Promise.all([loadRecurring(), createsAutomatically()]);
  for (const row of rows) {
    if (!row.is_active) continue;
    const dates = dueOccurrences(row, today);
    if (dates.length === 0) continue;
    if (row.mode !== 'auto' || !creates) {
      run.due.push(row);
      continue;
    }
    for (const date of dates) {
      try {
        if (numbers === null && parseTemplate(row.template).kind === 'invoice') numbers = await invoiceNumbers();
        const id = await createOccurrence(row, date, numbers ?? undefined);
        run.created.push({ name: row.name, date, id, kind: row.kind });
      } catch (e) {
        run.problems.push(`${row.name} (${date}): ${e instanceof Error ? e.message : String(e)}`);
        break;
      }
    }
  }
  return run;
}
