// A customer's statement: the activity of a period with a running balance,
// everything before it summed into the balance brought forward.
import { addDays } from '../format';

export interface StatementItem {
  id: number;
  kind: string;
  date: string;
  reference: string | null;
  due_date: string | null;
  amount: number; // invoices positive, payments and credits negative
}

export interface StatementRow extends StatementItem {
  balance: number;
}

export interface Statement {
  opening: number;
  rows: StatementRow[];
  closing: number;
}

export function buildStatement(items: readonly StatementItem[], start: string | null, end: string): Statement {
  const sorted = [...items].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.id - b.id));
  let opening = 0;
  for (const item of sorted) if (start !== null && item.date < start) opening += item.amount;
  let balance = opening;
  const rows: StatementRow[] = [];
  for (const item of sorted) {
    if ((start !== null && item.date < start) || item.date > end) continue;
    balance += item.amount;
    rows.push({ ...item, balance });
  }
  return { opening, rows, closing: balance };
}

export const STATEMENT_PERIODS = [
  { id: '30', label: 'Last 30 days', days: 30 },
  { id: '90', label: 'Last 90 days', days: 90 },
  { id: '365', label: 'Last 12 months', days: 365 },
  { id: 'all', label: 'All activity', days: null },
] as const;
export type StatementPeriod = (typeof STATEMENT_PERIODS)[number]['id'];

// The first day of an n-day period ending today; none for all activity.
export function statementStart(period: StatementPeriod, today: string): string | null {
  const days = STATEMENT_PERIODS.find((p) => p.id === period)?.days ?? null;
  return days === null ? null : addDays(today, 1 - days);
}

const ACTIVITY_WORDS: Readonly<Record<string, string>> = {
  invoice: 'Invoice',
  payment: 'Payment, thank you',
  credit_memo: 'Credit memo',
  refund: 'Refund',
};

export function activityText(item: Pick<StatementItem, 'kind' | 'reference' | 'due_date'>, formatDate: (date: string) => string): string {
  const word = ACTIVITY_WORDS[item.kind] ?? 'Adjustment';
  const reference = item.reference && item.kind !== 'payment' ? ` ${item.reference}` : '';
  const due = item.kind === 'invoice' && item.due_date ? ` · due ${formatDate(item.due_date)}` : '';
  return `${word}${reference}${due}`;
}
