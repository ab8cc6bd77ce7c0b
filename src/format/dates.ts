// Dates are ISO texts "YYYY-MM-DD" of local calendar days, shown as
// MM/DD/YYYY. Date fields accept short forms ("t", "2", "10/2", "1/1/26");
// the report period presets and their fiscal-year rules live here too.

export const MONTH_NAMES = [
  'January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December',
] as const;

export const MONTH_ABBREVIATIONS = [
  'Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec',
] as const;

export type PeriodPresetId =
  | 'this-month'
  | 'last-month'
  | 'this-quarter'
  | 'this-year'
  | 'year-to-date'
  | 'year-to-last-month'
  | 'last-year';

export const PERIOD_PRESETS: ReadonlyArray<{ id: PeriodPresetId; label: string }> = [
  { id: 'this-month', label: 'This month' },
  { id: 'last-month', label: 'Last month' },
  { id: 'this-quarter', label: 'This quarter' },
  { id: 'this-year', label: 'This year' },
  { id: 'year-to-date', label: 'Year to date' },
  { id: 'year-to-last-month', label: 'Year to last month' },
  { id: 'last-year', label: 'Last year' },
];

export interface DateRange {
  from: string;
  to: string;
}

const pad2 = (n: number) => String(n).padStart(2, '0');

export function toIsoDate(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function today(): string {
  return toIsoDate(new Date());
}

function parts(date: string): [number, number, number] {
  const [y, m, d] = date.split('-').map(Number);
  return [y, m, d];
}

export function parseIsoDate(date: string): Date {
  const [y, m, d] = parts(date);
  const result = new Date(y, m - 1, d);
  result.setFullYear(y); // years below 100 would otherwise mean 19xx
  return result;
}

// A local date from parts that may overflow: month 13 is January of the next
// year and day 0 the last day of the month before.
function localDate(year: number, month: number, day: number): string {
  const date = new Date(2000, 0, 1);
  date.setFullYear(year, month - 1, day);
  return toIsoDate(date);
}

export function formatDate(date: string): string {
  const pieces = date.split('-');
  if (pieces.length !== 3) return date;
  const [y, m, d] = pieces;
  return `${m}/${d}/${y}`;
}

export function formatLongDate(date: string): string {
  const [y, m, d] = parts(date);
  return `${MONTH_NAMES[m - 1]} ${d}, ${y}`;
}

export function asOfText(date: string): string {
  const [y, m, d] = parts(date);
  return `as of ${MONTH_ABBREVIATIONS[m - 1]} ${d}, ${y}`;
}

export function addDays(date: string, days: number): string {
  const [y, m, d] = parts(date);
  return localDate(y, m, d + days);
}

export function daysBetween(a: string, b: string): number {
  return Math.round((parseIsoDate(b).getTime() - parseIsoDate(a).getTime()) / 86_400_000);
}

export function fiscalYearStart(date: string, startMonth = 1): string {
  const [y, m] = parts(date);
  return localDate(m >= startMonth ? y : y - 1, startMonth, 1);
}

function lastDayOfMonth(year: number, month: number): string {
  return localDate(year, month + 1, 0);
}

export function periodRange(preset: string, todayDate: string = today(), startMonth = 1): DateRange | null {
  const [y, mo] = parts(todayDate);
  const fy = mo >= startMonth ? y : y - 1;
  switch (preset) {
    case 'this-month':
      return { from: localDate(y, mo, 1), to: lastDayOfMonth(y, mo) };
    case 'last-month':
      return { from: localDate(y, mo - 1, 1), to: lastDayOfMonth(y, mo - 1) };
    case 'this-quarter': {
      const first = mo - (((mo - startMonth + 12) % 12) % 3);
      return { from: localDate(y, first, 1), to: lastDayOfMonth(y, first + 2) };
    }
    case 'this-year':
      return { from: localDate(fy, startMonth, 1), to: localDate(fy + 1, startMonth, 0) };
    case 'year-to-date':
      return { from: localDate(fy, startMonth, 1), to: todayDate };
    case 'year-to-last-month': {
      const to = lastDayOfMonth(y, mo - 1);
      return { from: fiscalYearStart(to, startMonth), to };
    }
    case 'last-year':
      return { from: localDate(fy - 1, startMonth, 1), to: localDate(fy, startMonth, 0) };
    default:
      return null;
  }
}

function daysInMonth(year: number, month: number): number {
  return new Date(year, month, 0).getDate();
}

export function makeIsoDate(year: number, month: number, day: number): string | null {
  if (![year, month, day].every(Number.isInteger)) return null;
  if (year < 1900 || year > 2199 || month < 1 || month > 12) return null;
  if (day < 1 || day > daysInMonth(year, month)) return null;
  return `${year}-${pad2(month)}-${pad2(day)}`;
}

// A year group of a short date: four digits as typed; two digits in this
// century unless that lies more than 20 years ahead, then the last one.
function readYear(group: string, todayYear: number): number | null {
  if (group.length === 4) return Number(group);
  if (group.length !== 2) return null;
  const year = 2000 + Number(group);
  return year - todayYear > 20 ? year - 100 : year;
}

export function parseDateInput(text: string, todayDate: string = today()): string | null {
  const input = text.trim().toLowerCase();
  if (input === 't' || input === 'today') return todayDate;
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(input);
  if (iso) return makeIsoDate(Number(iso[1]), Number(iso[2]), Number(iso[3]));
  if (!/^\d+(?:[/.\-\s]+\d+)*$/.test(input)) return null;

  const groups = input.split(/[/.\-\s]+/);
  const [todayYear, todayMonth] = parts(todayDate);
  if (groups.length === 1) {
    const digits = groups[0];
    if (digits.length <= 2) return makeIsoDate(todayYear, todayMonth, Number(digits));
    if (![4, 6, 8].includes(digits.length)) return null;
    const yearGroup = digits.slice(4);
    const year = yearGroup === '' ? todayYear : readYear(yearGroup, todayYear);
    if (year === null) return null;
    return makeIsoDate(year, Number(digits.slice(0, 2)), Number(digits.slice(2, 4)));
  }
  if (groups.length === 2) return makeIsoDate(todayYear, Number(groups[0]), Number(groups[1]));
  if (groups.length !== 3 || groups.some((g) => g.length > 4)) return null;
  const year = readYear(groups[2], todayYear);
  if (year === null) return null;
  return makeIsoDate(year, Number(groups[0]), Number(groups[1]));
}

const DASH = ' – ';

// The range in words: "March 2025", "2025", "Jan – Mar 2025",
// "Jan 5 – 9, 2025", "Dec 5, 2024 – Jan 9, 2025" and so on.
export function describePeriod(from: string, to: string): string {
  const [fy, fm, fd] = parts(from);
  const [ty, tm, td] = parts(to);
  const fromMonth = MONTH_ABBREVIATIONS[fm - 1];
  const toMonth = MONTH_ABBREVIATIONS[tm - 1];
  const wholeMonths = fd === 1 && parts(addDays(to, 1))[2] === 1;
  if (wholeMonths) {
    if (fy === ty && fm === tm) return `${MONTH_NAMES[fm - 1]} ${fy}`;
    if (fy === ty && fm === 1 && tm === 12) return String(fy);
    if (fy === ty) return `${fromMonth}${DASH}${toMonth} ${fy}`;
    return `${fromMonth} ${fy}${DASH}${toMonth} ${ty}`;
  }
  if (from === to) return `${fromMonth} ${fd}, ${fy}`;
  if (fy === ty && fm === tm) return `${fromMonth} ${fd}${DASH}${td}, ${fy}`;
  if (fy === ty) return `${fromMonth} ${fd}${DASH}${toMonth} ${td}, ${fy}`;
  return `${fromMonth} ${fd}, ${fy}${DASH}${toMonth} ${td}, ${ty}`;
}

// The calendar years a yearly report offers, newest first: from this year
// down to the year of the books' first transaction (only this one without
// any), plus the chosen year when it lies outside that range.
export function reportYears(todayDate: string, firstDate: string | null, chosen: number): number[] {
  const current = Number(todayDate.slice(0, 4));
  const earliest = firstDate ? Math.min(current, Number(firstDate.slice(0, 4))) : current;
  const years: number[] = [];
  for (let y = current; y >= earliest; y--) years.push(y);
  if (!years.includes(chosen)) years.push(chosen);
  return years.sort((a, b) => b - a);
}
