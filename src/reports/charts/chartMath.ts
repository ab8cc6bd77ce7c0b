// The arithmetic behind the charts: round gridline steps, short dollar
// labels, months, and the row the cash chart draws (money in and out of the
// bank accounts in a month, with what is expected; Home builds the series).
import { MONTH_ABBREVIATIONS, MONTH_NAMES } from '../../format';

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

export function percentChange(now: number, before: number): number | null {
  return before === 0 ? null : ((now - before) / Math.abs(before)) * 100;
}
