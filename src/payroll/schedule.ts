// The company pay schedule: when payday falls and which days each paycheck
// pays for. Weekly and every-other-week schedules step in whole days from
// their anchor payday; twice-a-month and monthly ones follow the calendar by
// the anchor's day of month.
import { addDays, daysBetween } from '../format';
import { isFrequency, type Frequency } from './model';

export const SCHEDULE_FREQUENCIES: readonly Frequency[] = ['weekly', 'biweekly', 'semimonthly', 'monthly'];

export const DAYS_PER_PERIOD: Readonly<Partial<Record<Frequency, number>>> = { weekly: 7, biweekly: 14 };

export interface PaySchedule {
  frequency: Frequency;
  // A payday on the schedule, YYYY-MM-DD; blank only in a guess without any
  // payroll to go by.
  payday: string;
  daysAfterPeriod: number;
}

export interface Period {
  start: string;
  end: string;
}

const ISO_FORM = /^\d{4}-\d{2}-\d{2}$/;

export function parsePaySchedule(text: string | null | undefined): PaySchedule | null {
  if (text === null || text === undefined) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { frequency, payday, daysAfterPeriod } = value as Record<string, unknown>;
  if (!isFrequency(frequency)) return null;
  if (typeof payday !== 'string' || !ISO_FORM.test(payday)) return null;
  if (typeof daysAfterPeriod !== 'number' || !Number.isInteger(daysAfterPeriod) || daysAfterPeriod < 0) return null;
  return { frequency, payday, daysAfterPeriod };
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

function daysInMonth(year: number, month: number): number {
  return new Date(year, month, 0).getDate();
}

function isoDay(year: number, month: number, day: number): string {
  return `${String(year).padStart(4, '0')}-${pad2(month)}-${pad2(day)}`;
}

// Paydays of a month; the month may run past 12 or below 1 and is carried
// into the right year. A day past the month's end moves to its last day.
export function monthPaydays(schedule: PaySchedule, year: number, month: number): string[] {
  const index = year * 12 + (month - 1);
  const y = Math.floor(index / 12);
  const m = index - y * 12 + 1;
  const last = daysInMonth(y, m);
  const d = Number(schedule.payday.slice(8, 10));
  const clamp = (day: number) => isoDay(y, m, Math.min(day, last));
  if (schedule.frequency === 'monthly') return [clamp(d)];
  const first = d > 15 ? d - 15 : d;
  const second = first === 15 ? last : first + 15;
  return [clamp(first), clamp(second)];
}

function yearMonth(date: string): [number, number] {
  return [Number(date.slice(0, 4)), Number(date.slice(5, 7))];
}

export function nextPayday(schedule: PaySchedule, date: string): string {
  const step = DAYS_PER_PERIOD[schedule.frequency];
  if (step !== undefined) {
    const periods = Math.ceil(daysBetween(schedule.payday, date) / step);
    return addDays(schedule.payday, periods * step);
  }
  const [year, month] = yearMonth(date);
  for (let ahead = 0; ; ahead++) {
    const found = monthPaydays(schedule, year, month + ahead).find((day) => day >= date);
    if (found) return found;
  }
}

export function previousPayday(schedule: PaySchedule, date: string): string {
  const step = DAYS_PER_PERIOD[schedule.frequency];
  if (step !== undefined) return addDays(nextPayday(schedule, date), -step);
  const [year, month] = yearMonth(date);
  for (let back = 0; ; back++) {
    const found = monthPaydays(schedule, year, month - back)
      .filter((day) => day < date)
      .pop();
    if (found) return found;
  }
}

export function schedulePeriod(schedule: PaySchedule, payday: string): Period {
  const end = addDays(payday, -schedule.daysAfterPeriod);
  const step = DAYS_PER_PERIOD[schedule.frequency];
  if (step !== undefined) return { start: addDays(end, -(step - 1)), end };
  return { start: addDays(previousPayday(schedule, payday), 1 - schedule.daysAfterPeriod), end };
}

function latest(dates: string[]): string | null {
  return dates.reduce<string | null>((max, d) => (max === null || d > max ? d : max), null);
}

// The payroll due and not yet recorded, or else the next payday after the
// last one recorded.
export function nextPayrollDate(schedule: PaySchedule, today: string, recorded: string[]): string {
  const last = latest(recorded);
  const due = previousPayday(schedule, addDays(today, 1));
  if (due >= schedule.payday && (last === null || due > last)) return due;
  const from = latest([today, schedule.payday, ...(last === null ? [] : [addDays(last, 1)])])!;
  return nextPayday(schedule, from);
}

function frequencyOfGap(gap: number | undefined, fallback: Frequency): Frequency {
  if (gap === 7) return 'weekly';
  if (gap === 14) return 'biweekly';
  if (gap !== undefined && gap >= 13 && gap <= 17) return 'semimonthly';
  if (gap !== undefined && gap >= 28 && gap <= 31) return 'monthly';
  return fallback;
}

export interface RunDates {
  pay_date: string;
  period_end: string | null;
}

// A schedule read from the payrolls already recorded: the usual gap between
// the last five pay dates gives the frequency, the last run's period end the
// days to payday.
export function guessPaySchedule(runs: RunDates[], fallback: Frequency, today: string): PaySchedule {
  const dates = [...new Set(runs.map((r) => r.pay_date))].sort();
  if (dates.length === 0) return { frequency: fallback, payday: '', daysAfterPeriod: 0 };
  const recent = dates.slice(-5);
  const gaps = recent
    .slice(1)
    .map((d, i) => daysBetween(recent[i], d))
    .sort((a, b) => a - b);
  const frequency = frequencyOfGap(gaps[Math.floor(gaps.length / 2)], fallback);
  const lastDate = dates[dates.length - 1];
  const lastRun = runs.find((r) => r.pay_date === lastDate);
  const after = lastRun?.period_end ? daysBetween(lastRun.period_end, lastDate) : 0;
  const daysAfterPeriod = after >= 0 && after <= 60 ? after : 0;
  const anchor: PaySchedule = { frequency, payday: lastDate, daysAfterPeriod };
  const from = addDays(lastDate, 1) > today ? addDays(lastDate, 1) : today;
  return { ...anchor, payday: nextPayday(anchor, from) };
}

// The pay period of a pay date when no schedule is saved.
export function periodForPayDate(frequency: Frequency, payDate: string): Period {
  if (frequency === 'weekly') return { start: addDays(payDate, -6), end: payDate };
  if (frequency === 'biweekly') return { start: addDays(payDate, -13), end: payDate };
  const [year, month] = yearMonth(payDate);
  const day = Number(payDate.slice(8, 10));
  const last = daysInMonth(year, month);
  if (frequency === 'semimonthly') {
    return day <= 15
      ? { start: isoDay(year, month, 1), end: isoDay(year, month, 15) }
      : { start: isoDay(year, month, 16), end: isoDay(year, month, last) };
  }
  return { start: isoDay(year, month, 1), end: isoDay(year, month, last) };
}

// The schedule most employees are on (the first met among equals).
export function commonSchedule(values: (string | null | undefined)[]): Frequency {
  const counts = new Map<Frequency, number>();
  for (const value of values) if (isFrequency(value)) counts.set(value, (counts.get(value) ?? 0) + 1);
  let best: Frequency = 'biweekly';
  let bestCount = 0;
  for (const [value, count] of counts) {
    if (count > bestCount) {
      best = value;
      bestCount = count;
    }
  }
  return best;
}
