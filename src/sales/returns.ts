// Sales-tax filing periods ("returns"): the company files monthly, quarterly
// or yearly, periods aligned to the calendar year, each due on a day of the
// month after it ends. Each period gathers the tax collected in it and the
// payments made for it. Pure: the rows come from salesTax.ts.
import { MONTH_ABBREVIATIONS } from '../format';

export type FilingFrequency = 'monthly' | 'quarterly' | 'yearly';
export type PeriodStatus = 'open' | 'due' | 'overdue' | 'paid' | 'none';

export const FREQUENCY_LABELS: Readonly<Record<FilingFrequency, string>> = {
  monthly: 'Monthly',
  quarterly: 'Quarterly',
  yearly: 'Yearly',
};

export const PERIOD_STATUS_LABELS: Readonly<Record<PeriodStatus, string>> = {
  open: 'Open',
  due: 'Due',
  overdue: 'Overdue',
  paid: 'Paid',
  none: 'Nothing due',
};

const MONTHS_PER_PERIOD: Readonly<Record<FilingFrequency, number>> = { monthly: 1, quarterly: 3, yearly: 12 };

// The most periods the returns list goes back.
export const MAX_RETURN_PERIODS = 600;

export interface FilingSettings {
  frequency: FilingFrequency;
  dueDay: number; // 1 to 31
  basis: 'cash' | 'accrual';
  agency: string;
  start: string | null; // first day of the first period
}

const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

export function filingSettings(settings: Readonly<Record<string, string | undefined>>): FilingSettings {
  const frequency = settings.sales_tax_frequency;
  const dueDay = Number(settings.sales_tax_due_day);
  return {
    frequency: frequency === 'quarterly' || frequency === 'yearly' ? frequency : 'monthly',
    dueDay: /^\d+$/.test(settings.sales_tax_due_day ?? '') && dueDay >= 1 && dueDay <= 31 ? dueDay : 20,
    basis: settings.sales_tax_basis === 'cash' ? 'cash' : 'accrual',
    agency: settings.sales_tax_agency ?? '',
    start: ISO_DATE.test(settings.sales_tax_start ?? '') ? (settings.sales_tax_start as string) : null,
  };
}

// The due day typed on the filing dialog: rounded and kept within 1..31;
// unreadable text gives 20.
export function readDueDay(text: string): number {
  const value = Number(text.trim());
  if (text.trim() === '' || !Number.isFinite(value)) return 20;
  return Math.min(31, Math.max(1, Math.round(value)));
}

// Months counted from year 0, so a period is a run of consecutive indexes.
const monthIndex = (date: string) => Number(date.slice(0, 4)) * 12 + Number(date.slice(5, 7)) - 1;
const pad2 = (n: number) => String(n).padStart(2, '0');
const daysIn = (year: number, month: number) => new Date(Date.UTC(year, month, 0)).getUTCDate();

function monthDate(index: number, day: number | 'last'): string {
  const year = Math.floor(index / 12);
  const month = (index % 12) + 1;
  const length = daysIn(year, month);
  const dayOfMonth = day === 'last' ? length : Math.min(day, length);
  return `${String(year).padStart(4, '0')}-${pad2(month)}-${pad2(dayOfMonth)}`;
}

export interface PeriodDates {
  start: string;
  end: string;
  due: string;
}

function periodAt(firstMonth: number, months: number, dueDay: number): PeriodDates {
  const lastMonth = firstMonth + months - 1;
  return { start: monthDate(firstMonth, 1), end: monthDate(lastMonth, 'last'), due: monthDate(lastMonth + 1, dueDay) };
}

const firstMonthOf = (date: string, months: number) => {
  const index = monthIndex(date);
  return index - (index % months);
};

// The period holding the date; due on the due day of the month after it ends,
// or that month's last day when it is shorter.
export function periodContaining(date: string, frequency: FilingFrequency, dueDay: number): PeriodDates {
  const months = MONTHS_PER_PERIOD[frequency];
  return periodAt(firstMonthOf(date, months), months, dueDay);
}

export function periodLabel(start: string, frequency: FilingFrequency): string {
  const year = start.slice(0, 4);
  const month = Number(start.slice(5, 7));
  if (frequency === 'yearly') return year;
  if (frequency === 'quarterly') return `Q${Math.floor((month - 1) / 3) + 1} ${year}`;
  return `${MONTH_ABBREVIATIONS[month - 1]} ${year}`;
}

// 1st, 2nd, 3rd, 4th … 11th, 12th, 13th … 21st, 22nd, 23rd.
export function ordinal(n: number): string {
  const lastTwo = n % 100;
  if (lastTwo >= 11 && lastTwo <= 13) return `${n}th`;
  return `${n}${{ 1: 'st', 2: 'nd', 3: 'rd' }[n % 10] ?? 'th'}`;
}

export interface TaxActivityRow {
  date: string;
  rate_id: number;
  state: string | null;
  taxable: number;
  tax: number;
}

export interface TaxPaymentRow {
  period_start: string;
  date: string;
  payment_id: number;
  amount: number;
}

export interface RateActivity {
  rate_id: number;
  state: string | null;
  taxable: number;
  tax: number;
}

export interface FilingPeriod extends PeriodDates {
  tax: number;
  paid: number;
  balance: number;
  status: PeriodStatus;
  byRate: RateActivity[];
  payments: TaxPaymentRow[];
}

function periodStatus(period: PeriodDates, tax: number, balance: number, today: string): PeriodStatus {
  if (today <= period.end) return 'open';
  if (balance <= 0) return tax > 0 ? 'paid' : 'none';
  return today > period.due ? 'overdue' : 'due';
}

function firstFilingDate(settings: FilingSettings, activity: ReadonlyArray<TaxActivityRow>, payments: ReadonlyArray<TaxPaymentRow>): string | null {
  if (settings.start) return settings.start;
  let first: string | null = null;
  for (const row of activity) if (first === null || row.date < first) first = row.date;
  if (first !== null) return first;
  for (const payment of payments) if (first === null || payment.period_start < first) first = payment.period_start;
  return first;
}

// The periods from the first (the setting, else the first taxed activity,
// else the first payment's period) to the one holding today, the newest 600
// at most, newest first. Each row is put in its period by arithmetic on its
// month, so the rows are read once whatever the number of periods.
export function buildReturns(
  settings: FilingSettings,
  activity: ReadonlyArray<TaxActivityRow>,
  payments: ReadonlyArray<TaxPaymentRow>,
  today: string,
): FilingPeriod[] {
  const firstDate = firstFilingDate(settings, activity, payments);
  if (firstDate === null) return [];
  const months = MONTHS_PER_PERIOD[settings.frequency];
  const lastFirstMonth = firstMonthOf(today, months);
  const count = Math.min(MAX_RETURN_PERIODS, Math.floor((lastFirstMonth - firstMonthOf(firstDate, months)) / months) + 1);
  if (count <= 0) return [];
  const oldestFirstMonth = lastFirstMonth - (count - 1) * months;
  const slot = (date: string) => {
    const index = Math.floor((monthIndex(date) - oldestFirstMonth) / months);
    return index >= 0 && index < count ? index : -1;
  };

  const rates = Array.from({ length: count }, () => new Map<string, RateActivity>());
  const taxes = new Array<number>(count).fill(0);
  for (const row of activity) {
    const index = slot(row.date);
    if (index < 0) continue;
    const key = `${row.rate_id}|${row.state ?? ''}`;
    const entry = rates[index].get(key);
    if (entry) {
      entry.taxable += row.taxable;
      entry.tax += row.tax;
    } else {
      rates[index].set(key, { rate_id: row.rate_id, state: row.state, taxable: row.taxable, tax: row.tax });
    }
    taxes[index] += row.tax;
  }
  const paidIn = Array.from({ length: count }, () => [] as TaxPaymentRow[]);
  for (const payment of payments) {
    const index = slot(payment.period_start);
    if (index >= 0 && periodAt(oldestFirstMonth + index * months, months, settings.dueDay).start === payment.period_start)
      paidIn[index].push(payment);
  }

  const periods: FilingPeriod[] = [];
  for (let index = count - 1; index >= 0; index--) {
    const dates = periodAt(oldestFirstMonth + index * months, months, settings.dueDay);
    const paid = paidIn[index].reduce((sum, payment) => sum + payment.amount, 0);
    const balance = taxes[index] - paid;
    periods.push({
      ...dates,
      tax: taxes[index],
      paid,
      balance,
      status: periodStatus(dates, taxes[index], balance, today),
      byRate: [...rates[index].values()],
      payments: paidIn[index],
    });
  }
  return periods;
}
