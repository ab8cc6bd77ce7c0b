// The arithmetic behind the charts: round gridline steps, short dollar
// labels, and the series of the cash chart (money in and out of the bank
// accounts by month, with what is expected in the coming months).
import { MONTH_ABBREVIATIONS, MONTH_NAMES } from '../../format';
import type { MonthFlow } from '../queries';

// Gridlines at a round step (1, 2, 2.5 or 5 times a power of ten) from 0
// to the first at or above the highest value.
export function niceTicks(max: number, count = 4): number[] {
  const n = max > 0 ? max : 10000;
  const raw = n / count;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 2.5, 5, 10].map((f) => f * power).find((s) => s >= raw) ?? 10 * power;
  const ticks = [0];
  while (ticks[ticks.length - 1] < n) ticks.push(ticks.length * step);
  return ticks;
}

// $1.2M, $12.3k, $12; cents in, whole dollars out; a minus before the sign.
export function compactDollars(cents: number): string {
  const dollars = Math.abs(cents) / 100;
  const sign = cents < 0 ? '-' : '';
  const short = (value: number, suffix: string) => `${sign}$${(Math.round(value * 10) / 10).toFixed(1).replace(/\.0$/, '')}${suffix}`;
  if (dollars >= 1_000_000) return short(dollars / 1_000_000, 'M');
  if (dollars >= 1_000) return short(dollars / 1_000, 'k');
  return `${sign}$${Math.round(dollars)}`;
}

const monthIndex = (month: string) => Number(month.slice(0, 4)) * 12 + Number(month.slice(5, 7)) - 1;
const monthOf = (index: number) => `${Math.floor(index / 12)}-${String((index % 12) + 1).padStart(2, '0')}`;

export function lastMonths(date: string, n: number): string[] {
  const end = monthIndex(date.slice(0, 7));
  return Array.from({ length: n }, (_, i) => monthOf(end - n + 1 + i));
}

export function lastDayOfMonth(month: string): string {
  return `${month}-${String(new Date(Date.UTC(Number(month.slice(0, 4)), Number(month.slice(5, 7)), 0)).getUTCDate()).padStart(2, '0')}`;
}

export function nextMonths(month: string, n: number): string[] {
  const start = monthIndex(month);
  return Array.from({ length: n }, (_, i) => monthOf(start + 1 + i));
}

export function monthName(month: string, style: 'short' | 'long'): string {
  const index = Number(month.slice(5, 7)) - 1;
  return style === 'short' ? MONTH_ABBREVIATIONS[index] : MONTH_NAMES[index];
}

export interface ExpectedItem {
  date: string;
  amount: number;
}

export interface Expected {
  amount: number;
  overdue: number;
}

// Per month what is expected; anything dated before today's month counts in
// today's month, and what is dated before today is overdue.
export function expectedByMonth(items: readonly ExpectedItem[], today: string): Map<string, Expected> {
  const current = today.slice(0, 7);
  const months = new Map<string, Expected>();
  for (const item of items) {
    if (item.amount <= 0) continue;
    const month = item.date.slice(0, 7) < current ? current : item.date.slice(0, 7);
    const entry = months.get(month) ?? { amount: 0, overdue: 0 };
    entry.amount += item.amount;
    if (item.date < today) entry.overdue += item.amount;
    months.set(month, entry);
  }
  return months;
}

export interface CashFlowMonth {
  month: string;
  cashIn: number;
  cashOut: number;
  net: number;
  expectedIn: number;
  expectedOut: number;
  overdueIn: number;
  overdueOut: number;
  upcoming: boolean;
}

export function cashFlowSeries(
  pastMonths: readonly string[],
  flows: readonly MonthFlow[],
  options: { today: string; upcomingMonths: number; in: readonly ExpectedItem[]; out: readonly ExpectedItem[] },
): CashFlowMonth[] {
  const expectedIn = expectedByMonth(options.in, options.today);
  const expectedOut = expectedByMonth(options.out, options.today);
  const row = (month: string, upcoming: boolean): CashFlowMonth => {
    const flow = upcoming ? undefined : flows.find((f) => f.month === month);
    const cashIn = flow?.cash_in ?? 0;
    const cashOut = flow?.cash_out ?? 0;
    return {
      month,
      cashIn,
      cashOut,
      net: cashIn - cashOut,
      expectedIn: expectedIn.get(month)?.amount ?? 0,
      expectedOut: expectedOut.get(month)?.amount ?? 0,
      overdueIn: expectedIn.get(month)?.overdue ?? 0,
      overdueOut: expectedOut.get(month)?.overdue ?? 0,
      upcoming,
    };
  };
  const upcoming = nextMonths(options.today.slice(0, 7), options.upcomingMonths).map((m) => row(m, true));
  while (upcoming.length > 0 && upcoming[upcoming.length - 1].expectedIn === 0 && upcoming[upcoming.length - 1].expectedOut === 0) upcoming.pop();
  return [...pastMonths.map((m) => row(m, false)), ...upcoming];
}

export interface OpenBill {
  id: number;
  date: string;
  due_date: string | null;
  total: number;
  paid: number;
}

export interface ScheduledPayment {
  bill_id: number;
  pay_date: string;
  amount: number;
}

// A bill's open amount is spent first on its scheduled payments (each on
// its pay date); the rest is expected on its due date.
export function billPaymentsOut(bills: readonly OpenBill[], scheduled: readonly ScheduledPayment[]): ExpectedItem[] {
  const items: ExpectedItem[] = [];
  for (const bill of bills) {
    let open = bill.total - bill.paid;
    for (const payment of scheduled.filter((p) => p.bill_id === bill.id)) {
      if (open <= 0) break;
      const amount = Math.min(payment.amount, open);
      items.push({ date: payment.pay_date, amount });
      open -= amount;
    }
    if (open > 0) items.push({ date: bill.due_date ?? bill.date, amount: open });
  }
  return items;
}

export function percentChange(now: number, before: number): number | null {
  return before === 0 ? null : ((now - before) / Math.abs(before)) * 100;
}
