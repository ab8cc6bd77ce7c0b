// The dashboard's figures: where the money stands by kind of account, this
// month so far against the same days of last month, income against
// expenses, and whether booked materials drift from the sales' estimates.
import { addDays } from '../format';
import { lastDayOfMonth, monthName, percentChange } from './charts/chartMath';

export { percentChange };

export interface SubtypeSummary {
  cash: number;
  receivable: number;
  payable: number;
  cards: number | null;
}

// Over `subtypeBalances`: what is owed reads positive.
export function subtypeSummary(rows: readonly { subtype: string; total: number }[]): SubtypeSummary {
  const total = (subtype: string) => rows.find((r) => r.subtype === subtype)?.total ?? 0;
  const card = rows.find((r) => r.subtype === 'card');
  return { cash: total('bank'), receivable: total('receivable'), payable: -total('payable'), cards: card ? -card.total : null };
}

export interface MonthToDate {
  from: string;
  to: string;
  previousFrom: string;
  previousTo: string;
  label: string;
  previousLabel: string;
  whole: boolean;
}

const daysIn = (month: string) => Number(lastDayOfMonth(month).slice(8));

// From the first of today's month to today, against the same days of the
// month before; on a month's last day, the whole of both months.
export function monthToDate(today: string): MonthToDate {
  const month = today.slice(0, 7);
  const day = Number(today.slice(8, 10));
  const previous = addDays(`${month}-01`, -1).slice(0, 7);
  const whole = day === daysIn(month);
  const previousDay = whole ? daysIn(previous) : Math.min(day, daysIn(previous));
  const label = (m: string, last: number) => (last === 1 ? `${monthName(m, 'short')} 1` : `${monthName(m, 'short')} 1–${last}`);
  return {
    from: `${month}-01`,
    to: today,
    previousFrom: `${previous}-01`,
    previousTo: `${previous}-${String(previousDay).padStart(2, '0')}`,
    label: whole ? monthName(month, 'long') : label(month, day),
    previousLabel: whole ? monthName(previous, 'long') : label(previous, day),
    whole,
  };
}

export interface IncomeAndExpenses {
  income: number;
  expenses: number;
  net: number;
}

export function incomeAndExpenses(balances: readonly { id: number; type: string; balance: number }[], excluded: ReadonlySet<number> = new Set()): IncomeAndExpenses {
  let income = 0;
  let expenses = 0;
  for (const a of balances) {
    if (excluded.has(a.id)) continue;
    if (a.type === 'income') income -= a.balance;
    else if (a.type === 'expense') expenses += a.balance;
  }
  return { income, expenses, net: income - expenses };
}

export interface MonthDrift {
  estimate: number;
  materials: number;
}

// How far booked materials run from the estimates over a few months: only
// when every month has an estimate, every difference points the same way,
// and together they come to at least 5%.
export function driftShare(months: readonly MonthDrift[]): number | null {
  if (months.length === 0 || months.some((m) => m.estimate <= 0)) return null;
  const differences = months.map((m) => m.materials - m.estimate);
  if (!(differences.every((d) => d > 0) || differences.every((d) => d < 0))) return null;
  const share = differences.reduce((a, b) => a + b, 0) / months.reduce((a, m) => a + m.estimate, 0);
  return Math.abs(share) >= 0.05 ? share : null;
}
