// The cash-flow card's series: money in and out of the bank accounts by
// month, and what open invoices and bills should bring in or take out.
import { readStored, writeStored } from '../companyData';
import { addDays } from '../format';
import { lastMonths, nextMonths, type CashFlowMonth, type MonthFlow } from '../reports';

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

export interface CashFlowOptions {
  today: string;
  upcomingMonths?: number;
  in: readonly ExpectedItem[];
  out: readonly ExpectedItem[];
}

// One row per past month, then the next months (three) as upcoming rows with
// no actual figures; trailing upcoming rows with nothing expected are
// dropped.
export function cashFlowSeries(pastMonths: readonly string[], flows: readonly MonthFlow[], options: CashFlowOptions): CashFlowMonth[] {
  const expectedIn = expectedByMonth(options.in, options.today);
  const expectedOut = expectedByMonth(options.out, options.today);
  const byMonth = new Map(flows.map((f) => [f.month, f]));
  const row = (month: string, upcoming: boolean): CashFlowMonth => {
    const flow = upcoming ? undefined : byMonth.get(month);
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
  const upcoming = nextMonths(options.today.slice(0, 7), options.upcomingMonths ?? 3).map((m) => row(m, true));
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

export interface PlannedPayment {
  bill_id: number;
  pay_date: string;
  amount: number;
}

// A bill's open amount is spent first on its scheduled payments in their
// order (each on its pay date, at most what is still open); the rest is
// expected on its due date (its date when it has none).
export function expectedBillOutflows(bills: readonly OpenBill[], scheduled: readonly PlannedPayment[]): ExpectedItem[] {
  const plans = new Map<number, PlannedPayment[]>();
  for (const payment of scheduled) plans.set(payment.bill_id, [...(plans.get(payment.bill_id) ?? []), payment]);
  const items: ExpectedItem[] = [];
  for (const bill of bills) {
    let open = bill.total - bill.paid;
    for (const payment of plans.get(bill.id) ?? []) {
      if (open <= 0) break;
      const amount = Math.min(payment.amount, open);
      items.push({ date: payment.pay_date, amount });
      open -= amount;
    }
    if (open > 0) items.push({ date: bill.due_date ?? bill.date, amount: open });
  }
  return items;
}

// The past months the card shows: the last twelve up to this one, none
// before the month the books start; and the day bank money is read from.
export function cashFlowMonths(today: string, booksStart: string | null): { months: string[]; start: string } {
  const all = lastMonths(today, 12);
  const months = booksStart ? all.filter((m) => m >= booksStart.slice(0, 7)) : all;
  const kept = months.length > 0 ? months : [today.slice(0, 7)];
  const first = `${kept[0]}-01`;
  return { months: kept, start: booksStart && booksStart > first ? booksStart : first };
}

export const CASH_FLOW_RANGES = [
  { id: '6', label: 'Last 6 months' },
  { id: '12', label: 'Last 12 months' },
  { id: 'year', label: 'This year' },
  { id: 'quarter', label: 'This quarter' },
] as const;

export const CASH_FLOW_RANGE_KEY = 'home.cashFlowRange';

// The stored range; anything unknown, or storage that can't be read, is "6".
export function readCashFlowRange(): string {
  const stored = readStored(CASH_FLOW_RANGE_KEY);
  return CASH_FLOW_RANGES.some((r) => r.id === stored) ? (stored as string) : '6';
}

export function storeCashFlowRange(range: string): void {
  writeStored(CASH_FLOW_RANGE_KEY, range);
}

// The past rows a range keeps; upcoming rows always stay.
export function rowsInRange(rows: readonly CashFlowMonth[], range: string, today: string): CashFlowMonth[] {
  const past = rows.filter((r) => !r.upcoming);
  const upcoming = rows.filter((r) => r.upcoming);
  const quarterStart = `${today.slice(0, 4)}-${String(Math.floor((Number(today.slice(5, 7)) - 1) / 3) * 3 + 1).padStart(2, '0')}`;
  const kept =
    range === '12'
      ? past
      : range === 'year'
        ? past.filter((r) => r.month >= `${today.slice(0, 4)}-01`)
        : range === 'quarter'
          ? past.filter((r) => r.month >= quarterStart)
          : past.slice(-6);
  return [...kept, ...upcoming];
}

// Bills due within a week of today (a due date no later than today + 7).
export function dueWithinAWeek(dueDate: string | null, today: string): boolean {
  return dueDate !== null && dueDate <= addDays(today, 7);
}
