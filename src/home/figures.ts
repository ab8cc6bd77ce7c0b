// Home's figures from what the load read: the balance cards, this month so
// far against the same days of last month, and the words beside them. Pure
// functions, so the tables of cases in figures.test.ts can pin them down.
import { addDays, formatDollars, MONTH_ABBREVIATIONS, MONTH_NAMES } from '../format';
import { lastDayOfMonth, percentChange } from '../reports';

// --- Balance cards -------------------------------------------------------

export interface BalanceSnapshot {
  cash: number;
  receivable: number;
  payable: number;
  cards: number | null;
}

// From the sums by kind of account (`subtypeBalances`): what is owed reads
// positive; no card row means the company has no credit cards.
export function balanceSnapshot(rows: readonly { subtype: string; total: number }[]): BalanceSnapshot {
  const total = (subtype: string) => rows.find((r) => r.subtype === subtype)?.total ?? 0;
  const card = rows.find((r) => r.subtype === 'card');
  return { cash: total('bank'), receivable: total('receivable'), payable: 0 - total('payable'), cards: card ? 0 - card.total : null };
}

export type BalanceCardId = 'cash' | 'receivable' | 'payable' | 'cards';

export interface BalanceCard {
  id: BalanceCardId;
  label: string;
  value: string;
  hint: string;
}

// Three cards, or four when the company has credit cards.
export function balanceCards(snapshot: BalanceSnapshot, overdueTotal: number, billsDueSoon: number): BalanceCard[] {
  const cards: BalanceCard[] = [
    { id: 'cash', label: 'Cash on hand', value: formatDollars(snapshot.cash), hint: 'Checking and savings' },
    {
      id: 'receivable',
      label: 'Owed to you',
      value: formatDollars(snapshot.receivable),
      hint: overdueTotal > 0 ? `${formatDollars(overdueTotal)} overdue` : 'Accounts receivable',
    },
    {
      id: 'payable',
      label: 'You owe',
      value: formatDollars(snapshot.payable),
      hint: billsDueSoon > 0 ? `${formatDollars(billsDueSoon)} due within a week` : 'Accounts payable',
    },
  ];
  if (snapshot.cards !== null) cards.push({ id: 'cards', label: 'Credit cards', value: formatDollars(snapshot.cards), hint: 'What you owe on your cards' });
  return cards;
}

// --- The month so far ----------------------------------------------------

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
const longMonth = (month: string) => MONTH_NAMES[Number(month.slice(5, 7)) - 1];
const shortMonth = (month: string) => MONTH_ABBREVIATIONS[Number(month.slice(5, 7)) - 1];

// From the first of today's month to today, against the same days of the
// month before (up to its last day when it is shorter); on a month's last
// day, the whole of both months.
export function monthToDate(today: string): MonthToDate {
  const month = today.slice(0, 7);
  const day = Number(today.slice(8, 10));
  const previous = addDays(`${month}-01`, -1).slice(0, 7);
  const whole = day === daysIn(month);
  const previousDay = whole ? daysIn(previous) : Math.min(day, daysIn(previous));
  const label = (m: string, last: number) => (last === 1 ? `${shortMonth(m)} 1` : `${shortMonth(m)} 1–${last}`);
  return {
    from: `${month}-01`,
    to: today,
    previousFrom: `${previous}-01`,
    previousTo: `${previous}-${String(previousDay).padStart(2, '0')}`,
    label: whole ? longMonth(month) : label(month, day),
    previousLabel: whole ? longMonth(previous) : label(previous, previousDay),
    whole,
  };
}

// The line under the month card's heading.
export function monthLine(mtd: MonthToDate, basis: string): string {
  return `${mtd.whole ? 'The whole month' : mtd.label}, compared with ${mtd.previousLabel}${basis === 'cash' ? ' · cash basis' : ''}`;
}

export interface ProfitTotals {
  income: number;
  expenses: number;
  net: number;
}

// Income reads positive (its lines are credits); the left-out accounts count
// in neither.
export function profitTotals(
  balances: readonly { id: number; type: string; balance: number }[],
  leftOut: ReadonlySet<number> = new Set(),
): ProfitTotals {
  let income = 0;
  let expenses = 0;
  for (const a of balances) {
    if (leftOut.has(a.id)) continue;
    if (a.type === 'income') income -= a.balance;
    else if (a.type === 'expense') expenses += a.balance;
  }
  return { income, expenses, net: income - expenses };
}

// "▲ 12% vs last month", or why there is no comparison.
export function comparisonHint(value: number, previous: number): string {
  const change = percentChange(value, previous);
  if (change === null) return 'No prior month to compare';
  return `${change >= 0 ? '▲' : '▼'} ${Math.round(Math.abs(change))}% vs last month`;
}

// --- Smaller words -------------------------------------------------------

// Hours to two decimals with trailing zeros dropped: 90 minutes are "1.5".
export function hoursText(minutes: number): string {
  return String(Math.round((minutes / 60) * 100) / 100);
}

// The page heading's date: "Monday, March 3".
export function headingDate(day: string): string {
  return new Date(`${day}T12:00:00`).toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric' });
}
